// The run store's PostgreSQL link (libpq): one connection per pool slot, every statement prepared
// once per connection, parameters sent apart from the statement (the replay's bytes in binary).
#include <libpq-fe.h>

#include <unordered_map>

#include "server/sql_link.h"

namespace {

constexpr unsigned BYTEA_OID = 17;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bytea's text form "\x0a1b..." back to bytes.
std::string bytea_bytes(const char *text, int length) {
  std::string out;
  if (length < 2 || text[0] != '\\' || text[1] != 'x') return out;
  out.reserve(std::size_t(length - 2) / 2);
  for (int i = 2; i + 1 < length; i += 2) out += char(hex_digit(text[i]) << 4 | hex_digit(text[i + 1]));
  return out;
}

class pg_connection : public sql_connection {
 public:
  explicit pg_connection(const std::string &url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw store_error("cannot connect to PostgreSQL: " + why);
    }
    // Quiet the notices of IF NOT EXISTS on every start.
    PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
  }
  ~pg_connection() override { PQfinish(conn_); }

  using sql_connection::query;
  sql_rows query(const std::string &sql, const std::vector<sql_param> &params) override {
    reconnect_if_lost();
    const std::string &name = prepare(sql);
    std::vector<std::string> numbers;
    numbers.reserve(params.size());
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const sql_param &p : params) {
      if (p.type == sql_param::kind::integer) {
        numbers.push_back(std::to_string(p.number));
        values.push_back(numbers.back().c_str());
      } else {
        values.push_back(p.bytes.data());
      }
      lengths.push_back(p.type == sql_param::kind::integer ? 0 : int(p.bytes.size()));
      formats.push_back(p.type == sql_param::kind::blob ? 1 : 0);
    }
    PGresult *res = PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(), lengths.data(),
                                   formats.data(), 0);
    return take(res, sql);
  }

  void begin_write() override { plain("BEGIN"); }
  void commit() override { plain("COMMIT"); }
  void rollback() override {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
  }
  bool backup(const std::string &, std::string &error) override {
    error = "a PostgreSQL database is backed up with pg_dump";
    return false;
  }

 private:
  void plain(const char *sql) {
    reconnect_if_lost();
    take(PQexec(conn_, sql), sql);
  }

  void reconnect_if_lost() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    statements_.clear();
    if (PQstatus(conn_) != CONNECTION_OK) throw store_error(std::string("PostgreSQL: ") + PQerrorMessage(conn_));
  }

  const std::string &prepare(const std::string &sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    const std::string name = "s" + std::to_string(statements_.size());
    take(PQprepare(conn_, name.c_str(), sql.c_str(), sql_param_count(sql), nullptr), sql);
    return statements_.emplace(sql, name).first->second;
  }

  sql_rows take(PGresult *res, const std::string &what) {
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
      const std::string message = what + ": " + (res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
      const bool retry = state && (std::string(state) == "40001" || std::string(state) == "40P01");
      PQclear(res);
      if (retry) throw store_retry(message);
      throw store_error(message);
    }
    sql_rows rows;
    const int n = PQntuples(res), columns = PQnfields(res);
    rows.reserve(n);
    for (int r = 0; r < n; r++) {
      sql_row row;
      for (int c = 0; c < columns; c++) {
        if (PQgetisnull(res, r, c)) row.emplace_back();
        else if (PQftype(res, c) == BYTEA_OID) row.emplace_back(bytea_bytes(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
        else row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
      }
      rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
  }

  PGconn *conn_;
  std::unordered_map<std::string, std::string> statements_;
};

class pg_link : public sql_link {
 public:
  explicit pg_link(std::string url) : url_(std::move(url)) {}
  std::unique_ptr<sql_connection> connect() override { return std::make_unique<pg_connection>(url_); }
  sql_dialect dialect() const override { return sql_dialect::postgresql; }

 private:
  std::string url_;
};

}  // namespace

std::unique_ptr<sql_link> postgres_link(const std::string &url) { return std::make_unique<pg_link>(url); }
