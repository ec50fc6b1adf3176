// The little the run store needs of a SQL database, so one piece of SQL logic (store.cpp) runs
// on both SQLite (store_sqlite.cpp) and PostgreSQL (store_postgres.cpp). Statements are written
// once with $1, $2, ... parameters; each link prepares a statement the first time it sees it and
// keeps it for the connection's life. No text from outside is ever part of a statement.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/store.h"

// The database asks for the transaction to be tried again (a deadlock, a serialization failure,
// a busy SQLite file past its timeout).
struct store_retry : store_error {
  using store_error::store_error;
};

struct sql_param {
  enum class kind { integer, text, blob } type;
  int64_t number = 0;
  std::string bytes;
  sql_param(int64_t v) : type(kind::integer), number(v) {}
  sql_param(int32_t v) : type(kind::integer), number(v) {}
  sql_param(const std::string &v) : type(kind::text), bytes(v) {}
  sql_param(const char *v) : type(kind::text), bytes(v) {}
  static sql_param blob(const std::vector<uint8_t> &b) {
    sql_param p{std::string(b.begin(), b.end())};
    p.type = kind::blob;
    return p;
  }
};

// A result cell: text as the database gives it, a blob as its raw bytes, nothing for NULL.
using sql_row = std::vector<std::optional<std::string>>;
using sql_rows = std::vector<sql_row>;

class sql_connection {
 public:
  virtual ~sql_connection() = default;
  // The SQL statement itself must be made by the program, never of outside text: it names the
  // prepared statement.
  virtual sql_rows query(const std::string &sql, const std::vector<sql_param> &params) = 0;
  sql_rows query(const std::string &sql, std::initializer_list<sql_param> params = {}) {
    return query(sql, std::vector<sql_param>(params));
  }
  virtual void begin_write() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // A consistent copy of the database into a new file; false with a message where unsupported.
  virtual bool backup(const std::string &path, std::string &error) = 0;
};

enum class sql_dialect { sqlite, postgresql };

// Makes the connections of a pool; each is used by one thread at a time.
class sql_link {
 public:
  virtual ~sql_link() = default;
  virtual std::unique_ptr<sql_connection> connect() = 0;
  virtual sql_dialect dialect() const = 0;
};

std::unique_ptr<sql_link> sqlite_link(const std::string &path);
std::unique_ptr<sql_link> postgres_link(const std::string &url);

// The number of the highest $N parameter in a statement.
int sql_param_count(const std::string &sql);
