// The run store's SQLite link: one file in WAL mode (readers never wait for the writer), a busy
// timeout instead of a failed write, a write transaction taken at its start (BEGIN IMMEDIATE) so
// two writers queue rather than deadlock, and every commit synced before it is acknowledged.
#include <sqlite3.h>

#include <unordered_map>

#include "server/sql_link.h"

namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;

class sqlite_connection : public sql_connection {
 public:
  explicit sqlite_connection(const std::string &path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw store_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    exec("PRAGMA journal_mode=WAL");
    // FULL: a commit is on disk before the upload is acknowledged, even across a power cut.
    exec("PRAGMA synchronous=FULL");
  }
  ~sqlite_connection() override {
    for (auto &[sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  using sql_connection::query;
  sql_rows query(const std::string &sql, const std::vector<sql_param> &params) override {
    sqlite3_stmt *stmt = prepare(sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int n = 0;
    for (const sql_param &p : params) {
      const std::string name = "$" + std::to_string(++n);
      const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (at == 0) continue;  // a parameter the statement does not use
      int rc;
      if (p.type == sql_param::kind::integer) rc = sqlite3_bind_int64(stmt, at, p.number);
      else if (p.type == sql_param::kind::text)
        rc = sqlite3_bind_text(stmt, at, p.bytes.data(), int(p.bytes.size()), SQLITE_TRANSIENT);
      else rc = sqlite3_bind_blob(stmt, at, p.bytes.data(), int(p.bytes.size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) fail(rc, "bind");
    }
    sql_rows rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(stmt);
        fail(rc, sql);
      }
      sql_row row;
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; c++) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.emplace_back();
        } else if (sqlite3_column_type(stmt, c) == SQLITE_BLOB) {
          const void *data = sqlite3_column_blob(stmt, c);
          row.emplace_back(std::string(static_cast<const char *>(data), sqlite3_column_bytes(stmt, c)));
        } else {
          const unsigned char *text = sqlite3_column_text(stmt, c);
          row.emplace_back(std::string(reinterpret_cast<const char *>(text), sqlite3_column_bytes(stmt, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return rows;
  }

  void begin_write() override { query("BEGIN IMMEDIATE", {}); }
  void commit() override { query("COMMIT", {}); }
  void rollback() override {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  bool backup(const std::string &path, std::string &error) override {
    sqlite3 *target = nullptr;
    if (sqlite3_open_v2(path.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      error = "cannot open " + path + ": " + (target ? sqlite3_errmsg(target) : "out of memory");
      sqlite3_close(target);
      return false;
    }
    sqlite3_backup *b = sqlite3_backup_init(target, "main", db_, "main");
    int rc = SQLITE_ERROR;
    if (b) {
      // A hundred pages a step, letting writers in between; a busy source is waited for.
      while ((rc = sqlite3_backup_step(b, 100)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        sqlite3_sleep(5);
      sqlite3_backup_finish(b);
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) error = std::string("backup failed: ") + sqlite3_errmsg(target);
    sqlite3_close(target);
    return ok;
  }

 private:
  void exec(const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string why = message ? message : "?";
      sqlite3_free(message);
      throw store_error(std::string(sql) + ": " + why);
    }
  }

  sqlite3_stmt *prepare(const std::string &sql) {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, sql);
    statements_.emplace(sql, stmt);
    return stmt;
  }

  [[noreturn]] void fail(int rc, const std::string &what) {
    const std::string message = what + ": " + sqlite3_errmsg(db_);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) throw store_retry(message);
    throw store_error(message);
  }

  sqlite3 *db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt *> statements_;
};

class sqlite_link_impl : public sql_link {
 public:
  explicit sqlite_link_impl(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<sql_connection> connect() override { return std::make_unique<sqlite_connection>(path_); }
  sql_dialect dialect() const override { return sql_dialect::sqlite; }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<sql_link> sqlite_link(const std::string &path) { return std::make_unique<sqlite_link_impl>(path); }
