// The run store's logic, once for both databases (sql_link.h).
#include "server/store.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "server/sql_link.h"
#include "server/text.h"

// Highest $N in a statement, e.g. "VALUES($1, $3)" gives 3; a $ without digits counts as 0.
int sql_param_count(const std::string &sql) {
  int most = 0;
  for (std::size_t i = 0; i < sql.size(); i++) {
    if (sql[i] != '$') continue;
    int n = 0;
    std::size_t j = i + 1;
    while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') n = n * 10 + (sql[j++] - '0');
    most = std::max(most, n);
  }
  return most;
}

namespace {

// Migration k (1-based) brings a database from version k-1 to k. Each is one transaction.
struct migration {
  // One schema step written for each dialect; migrate picks the list by the link's dialect.
  std::vector<std::string> sqlite, postgresql;
};

const std::vector<migration> &migrations() {
  // Index k holds migration k+1. The lists differ in id generation (AUTOINCREMENT against
  // BIGSERIAL) and the blob and integer types. best holds one row per board and player;
  // board_counts keeps the number of those rows per board so totals need no COUNT over best.
  static const std::vector<migration> list = {
      {
          {
              "CREATE TABLE players(name_key TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL)",
              "CREATE TABLE runs(id INTEGER PRIMARY KEY AUTOINCREMENT, sha256 TEXT NOT NULL UNIQUE,"
              " name_key TEXT NOT NULL, name TEXT NOT NULL, comment TEXT NOT NULL, bytes BLOB NOT NULL,"
              " received_ms INTEGER NOT NULL, hidden INTEGER NOT NULL DEFAULT 0, seed INTEGER NOT NULL,"
              " settings TEXT NOT NULL, results TEXT NOT NULL)",
              "CREATE INDEX runs_by_name ON runs(name_key)",
              "CREATE TABLE run_boards(run INTEGER NOT NULL, board TEXT NOT NULL, name_key TEXT NOT NULL,"
              " value INTEGER NOT NULL, received_ms INTEGER NOT NULL, PRIMARY KEY(run, board))",
              "CREATE INDEX run_boards_by_player ON run_boards(board, name_key, value DESC, received_ms, run)",
              "CREATE INDEX run_boards_by_name ON run_boards(name_key)",
              "CREATE TABLE best(board TEXT NOT NULL, name_key TEXT NOT NULL, value INTEGER NOT NULL,"
              " received_ms INTEGER NOT NULL, run INTEGER NOT NULL, PRIMARY KEY(board, name_key))",
              "CREATE INDEX best_by_place ON best(board, value DESC, received_ms, run)",
              "CREATE INDEX best_by_name ON best(name_key)",
              "CREATE TABLE board_counts(board TEXT PRIMARY KEY, players INTEGER NOT NULL)",
          },
          {
              "CREATE TABLE players(name_key TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL)",
              "CREATE TABLE runs(id BIGSERIAL PRIMARY KEY, sha256 TEXT NOT NULL UNIQUE,"
              " name_key TEXT NOT NULL, name TEXT NOT NULL, comment TEXT NOT NULL, bytes BYTEA NOT NULL,"
              " received_ms BIGINT NOT NULL, hidden INTEGER NOT NULL DEFAULT 0, seed INTEGER NOT NULL,"
              " settings TEXT NOT NULL, results TEXT NOT NULL)",
              "CREATE INDEX runs_by_name ON runs(name_key)",
              "CREATE TABLE run_boards(run BIGINT NOT NULL, board TEXT NOT NULL, name_key TEXT NOT NULL,"
              " value INTEGER NOT NULL, received_ms BIGINT NOT NULL, PRIMARY KEY(run, board))",
              "CREATE INDEX run_boards_by_player ON run_boards(board, name_key, value DESC, received_ms, run)",
              "CREATE INDEX run_boards_by_name ON run_boards(name_key)",
              "CREATE TABLE best(board TEXT NOT NULL, name_key TEXT NOT NULL, value INTEGER NOT NULL,"
              " received_ms BIGINT NOT NULL, run BIGINT NOT NULL, PRIMARY KEY(board, name_key))",
              "CREATE INDEX best_by_place ON best(board, value DESC, received_ms, run)",
              "CREATE INDEX best_by_name ON best(name_key)",
              "CREATE TABLE board_counts(board TEXT PRIMARY KEY, players BIGINT NOT NULL)",
          },
      },
  };
  return list;
}

// Comma-separated decimals, e.g. {3, -1, 7} gives "3,-1,7".
std::string join_numbers(const int32_t *v, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += (i ? "," : "") + std::to_string(v[i]);
  return out;
}

// Reads up to n comma-separated numbers; slots past the end of the text are left untouched, so
// callers zero the array first, and a field that is not a number reads as 0.
void split_numbers(const std::string &text, int32_t *v, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; i++) {
    const std::size_t comma = text.find(',', at);
    v[i] = int32_t(std::strtol(text.substr(at, comma - at).c_str(), nullptr, 10));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

// Fifteen numbers in a fixed order: score, floor, combo, no_combo_floor, lost_combo, the five ccc,
// the five js; results_from reads them back by the same positions, so the two must change
// together.
std::string results_text(const game_results &r) {
  int32_t v[15] = {r.score, r.floor, r.combo, r.no_combo_floor, r.lost_combo};
  for (int i = 0; i < 5; i++) v[5 + i] = r.ccc[i], v[10 + i] = r.js[i];
  return join_numbers(v, 15);
}

game_results results_from(const std::string &text) {
  int32_t v[15] = {};
  split_numbers(text, v, 15);
  game_results r;
  r.score = v[0], r.floor = v[1], r.combo = v[2], r.no_combo_floor = v[3], r.lost_combo = v[4];
  for (int i = 0; i < 5; i++) r.ccc[i] = v[5 + i], r.js[i] = v[10 + i];
  return r;
}

// Same order as the initializer in settings_from, which rebuilds the settings by position.
std::string settings_text(const game_settings &s) {
  const int32_t v[6] = {s.floor_shrink, s.floor_size, s.start_speed, s.speed_increase, s.gravity, s.rejump};
  return join_numbers(v, 6);
}

game_settings settings_from(const std::string &text) {
  int32_t v[6] = {};
  split_numbers(text, v, 6);
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// A NULL cell reads as 0, as does text that does not start with a number.
int64_t number(const std::optional<std::string> &cell) { return cell ? std::strtoll(cell->c_str(), nullptr, 10) : 0; }

class connection_pool {
 public:
  // At least one connection even for a size of 0 or less; all of them are opened here, in the
  // constructor.
  connection_pool(sql_link &link, int size) : link_(link) {
    for (int i = 0; i < std::max(1, size); i++) free_.push_back(link.connect());
  }

  // Holds one connection for its lifetime and hands it back to the pool when destroyed, also when
  // an exception unwinds.
  class lease {
   public:
    lease(connection_pool &pool, std::unique_ptr<sql_connection> c) : pool_(pool), c_(std::move(c)) {}
    ~lease() { pool_.give_back(std::move(c_)); }
    sql_connection *operator->() { return c_.get(); }
    sql_connection &operator*() { return *c_; }

   private:
    connection_pool &pool_;
    std::unique_ptr<sql_connection> c_;
  };

  lease take() {
    std::unique_lock lock(mutex_);
    // Blocks until a lease is returned; callers beyond the pool's size wait here.
    ready_.wait(lock, [&] { return !free_.empty(); });
    auto c = std::move(free_.back());
    free_.pop_back();
    return lease(*this, std::move(c));
  }

 private:
  void give_back(std::unique_ptr<sql_connection> c) {
    {
      std::lock_guard lock(mutex_);
      // Pushed under the lock and notified after it is released, so the woken thread can take the
      // mutex at once.
      free_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  sql_link &link_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<sql_connection>> free_;
};

class sql_store : public run_store {
 public:
  // Migration runs in the constructor, so a store is never used on an older schema; a newer schema
  // throws from here.
  sql_store(std::unique_ptr<sql_link> link, int connections)
      : link_(std::move(link)), pool_(*link_, connections) {
    migrate();
  }

  add_result add_run(const new_run &run) override {
    // SQLite batches concurrent uploads into one transaction; PostgreSQL gives each upload its
    // own.
    if (link_->dialect() == sql_dialect::sqlite) return add_together(run);
    return write([&](sql_connection &c) { return add_in(c, run); });
  }

  std::vector<add_result> add_runs(const std::vector<new_run> &runs) override {
    // All runs in one transaction: one failure throws and none of them is stored.
    return write([&](sql_connection &c) {
      std::vector<add_result> out;
      for (const new_run &run : runs) out.push_back(add_in(c, run));
      return out;
    });
  }

  // One run inside the caller's transaction.
  static add_result add_in(sql_connection &c, const new_run &run) {
    // Players are matched by name_key, so two spellings with one key are the same player.
    const std::string key = name_key(run.name);
    add_result out;
    // The first upload under a name claims it for its token; later inserts leave the row as it is,
    // and the owner is compared below.
    c.query("INSERT INTO players(name_key, name, token_hash) VALUES($1, $2, $3) ON CONFLICT(name_key) DO NOTHING",
            {key, run.name, run.token_hash});
    const sql_rows owner = c.query("SELECT token_hash FROM players WHERE name_key = $1", {key});
    // Checked before the run is inserted, so another token's upload adds nothing, even when the
    // file itself is already stored.
    if (owner.empty() || owner[0][0] != run.token_hash) {
      out.outcome = add_outcome::name_taken;
      return out;
    }
    // The unique sha256 makes a resent file insert nothing and return no row.
    const sql_rows added = c.query(
        "INSERT INTO runs(sha256, name_key, name, comment, bytes, received_ms, seed, settings, results)"
        " VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT(sha256) DO NOTHING RETURNING id",
        {run.sha256, key, run.name, run.comment, sql_param::blob(run.bytes), run.received_ms, run.seed,
         settings_text(run.settings), results_text(run.results)});
    if (added.empty()) {
      out.outcome = add_outcome::existing;
      // The earlier run's id is returned and no board rows are touched.
      out.run = number(c.query("SELECT id FROM runs WHERE sha256 = $1", {run.sha256}).at(0)[0]);
      return out;
    }
    out.run = number(added[0][0]);
    // Boards in one order in every transaction, so two uploads never wait on each other in a ring.
    std::vector<board_entry> boards = run.boards;
    std::sort(boards.begin(), boards.end(), [](const auto &a, const auto &b) { return a.board < b.board; });
    // A run with no boards is stored but appears on no board.
    if (boards.empty()) return out;
    // One statement per table for all the run's boards: a round trip to PostgreSQL, or a pass of
    // SQLite's statement machine, per table rather than per board. Parameters: $1 run, $2 name,
    // $3 time, then board and value in pairs from $4.
    std::vector<sql_param> params = {out.run, key, run.received_ms};
    std::string rows, pairs;
    for (std::size_t i = 0; i < boards.size(); i++) {
      const std::string b = "$" + std::to_string(4 + 2 * i), v = "$" + std::to_string(5 + 2 * i);
      params.emplace_back(boards[i].board);
      params.emplace_back(boards[i].value);
      // For two boards rows becomes "($4, $2, $5, $3, $1), ($6, $2, $7, $3, $1)" over params run,
      // name, time, board0, value0, board1, value1; pairs becomes "(CAST($4 AS TEXT), CAST($5 AS
      // INTEGER)), ..." so the update's VALUES list has typed columns.
      rows += (i ? ", (" : "(") + b + ", $2, " + v + ", $3, $1)";
      pairs += (i ? ", (CAST(" : "(CAST(") + b + " AS TEXT), CAST(" + v + " AS INTEGER))";
    }
    // Every run keeps its own value per board in run_boards, best or not; set_hidden rebuilds best
    // from these rows.
    c.query("INSERT INTO run_boards(board, name_key, value, received_ms, run) VALUES " + rows, params);
    // RETURNING gives only the boards where the player had no best row yet, that is, where the
    // player is new to the board.
    const sql_rows fresh = c.query("INSERT INTO best(board, name_key, value, received_ms, run) VALUES " + rows +
                                       " ON CONFLICT(board, name_key) DO NOTHING RETURNING board",
                                   params);
    // Where the player was on the board already, the run takes the row only with a higher value.
    c.query("UPDATE best SET value = v.column2, received_ms = $3, run = $1 FROM (VALUES " + pairs +
                ") AS v WHERE best.board = v.column1 AND best.name_key = $2 AND best.value < v.column2",
            params);
    // Each newly entered board's count goes up by one, sorted like the boards above so
    // transactions touch board_counts rows in one order; a board without a row starts at 1.
    if (!fresh.empty()) {
      std::vector<std::string> new_players;
      for (const sql_row &r : fresh) new_players.push_back(r[0].value_or(""));
      std::sort(new_players.begin(), new_players.end());
      std::vector<sql_param> names;
      std::string counted;
      for (std::size_t i = 0; i < new_players.size(); i++) {
        names.emplace_back(new_players[i]);
        counted += (i ? ", ($" : "($") + std::to_string(i + 1) + ", 1)";
      }
      c.query("INSERT INTO board_counts(board, players) VALUES " + counted +
                  " ON CONFLICT(board) DO UPDATE SET players = board_counts.players + 1",
              names);
    }
    return out;
  }

  std::optional<stored_run> run(int64_t id) override {
    auto c = pool_.take();
    // run_list parses the stored text columns back into results and settings.
    const std::vector<stored_run> found = run_list(c->query(
        "SELECT id, name, comment, results, settings, seed, received_ms, hidden FROM runs WHERE id = $1", {id}));
    if (found.empty()) return std::nullopt;
    return found[0];
  }

  std::optional<std::vector<uint8_t>> replay_bytes(int64_t id) override {
    auto c = pool_.take();
    const sql_rows rows = c->query("SELECT bytes FROM runs WHERE id = $1", {id});
    // No row and a NULL cell both give nothing.
    if (rows.empty() || !rows[0][0]) return std::nullopt;
    return std::vector<uint8_t>(rows[0][0]->begin(), rows[0][0]->end());
  }

  board_page board(const std::string &board, int64_t offset, int64_t limit) override {
    auto c = pool_.take();
    board_page page;
    // The total comes from board_counts, kept up by the writes, rather than from counting best.
    const sql_rows count = c->query("SELECT players FROM board_counts WHERE board = $1", {board});
    page.total = count.empty() ? 0 : number(count[0][0]);
    // Equal values are ordered by earlier receipt, then lower run id, the same order leader uses.
    const sql_rows rows = c->query(
        "SELECT b.value, b.run, b.received_ms, r.name FROM best b JOIN runs r ON r.id = b.run WHERE b.board = $1"
        " ORDER BY b.value DESC, b.received_ms, b.run LIMIT $2 OFFSET $3",
        {board, limit, offset});
    for (std::size_t i = 0; i < rows.size(); i++) {
      board_row row;
      row.value = int32_t(number(rows[i][0]));
      row.run = number(rows[i][1]);
      row.received_ms = number(rows[i][2]);
      row.name = rows[i][3].value_or("");
      // Equal values share a place. Only the first row needs a count query; after it a row either
      // ties the one before or sits at offset + i + 1. Example: offset 50, values 900, 900, 850
      // and 48 higher bests give places 49, 49, 53.
      if (i > 0 && row.value == page.rows.back().value) row.place = page.rows.back().place;
      else if (i > 0) row.place = offset + int64_t(i) + 1;
      else row.place = 1 + greater(*c, board, row.value);
      page.rows.push_back(std::move(row));
    }
    return page;
  }

  std::vector<run_place> places(int64_t id) override {
    auto c = pool_.take();
    // A place is 1 plus the players whose best on that board is higher, counted against this run's
    // own value even where it is not the player's best; a hidden run gets no rows, so no places.
    const sql_rows rows = c->query(
        "SELECT rb.board, (SELECT COUNT(*) FROM best b WHERE b.board = rb.board AND b.value > rb.value)"
        " FROM run_boards rb JOIN runs r ON r.id = rb.run WHERE rb.run = $1 AND r.hidden = 0",
        {id});
    std::vector<run_place> out;
    for (const sql_row &row : rows) out.push_back({row[0].value_or(""), 1 + number(row[1])});
    return out;
  }

  std::vector<stored_run> latest_runs(int64_t offset, int64_t limit) override {
    auto c = pool_.take();
    // Newest first by id; hidden runs are left out.
    return run_list(c->query("SELECT id, name, comment, results, settings, seed, received_ms, hidden FROM runs"
                             " WHERE hidden = 0 ORDER BY id DESC LIMIT $1 OFFSET $2",
                             {limit, offset}));
  }

  std::vector<stored_run> player_runs(const std::string &name, int64_t offset, int64_t limit) override {
    auto c = pool_.take();
    return run_list(c->query("SELECT id, name, comment, results, settings, seed, received_ms, hidden FROM runs"
                             " WHERE name_key = $1 AND hidden = 0 ORDER BY id DESC LIMIT $2 OFFSET $3",
                             {name_key(name), limit, offset}));
  }

  std::vector<player_best> player_bests(const std::string &name) override {
    auto c = pool_.take();
    // One row per board the player is on; each place needs its own count query.
    const sql_rows rows = c->query("SELECT board, value, run FROM best WHERE name_key = $1", {name_key(name)});
    std::vector<player_best> out;
    for (const sql_row &row : rows) {
      player_best b{row[0].value_or(""), int32_t(number(row[1])), number(row[2]), 0};
      b.place = 1 + greater(*c, b.board, b.value);
      out.push_back(std::move(b));
    }
    return out;
  }

  std::optional<int64_t> leader(const std::string &board) override {
    auto c = pool_.take();
    // Same order as the board pages, so the leader is the first row of page one.
    const sql_rows rows =
        c->query("SELECT run FROM best WHERE board = $1 ORDER BY value DESC, received_ms, run LIMIT 1", {board});
    if (rows.empty()) return std::nullopt;
    return number(rows[0][0]);
  }

  delete_outcome delete_player(const std::string &name, const std::string &token_hash) override {
    const std::string key = name_key(name);
    return write([&](sql_connection &c) {
      // One transaction: ownership is checked and either everything is removed or nothing is.
      const sql_rows owner = c.query("SELECT token_hash FROM players WHERE name_key = $1", {key});
      if (owner.empty()) return delete_outcome::no_such_name;
      if (owner[0][0] != token_hash) return delete_outcome::wrong_token;
      // Counts go down before best is emptied, because the subquery finds the player's boards in
      // best.
      c.query("UPDATE board_counts SET players = players - 1 WHERE board IN (SELECT board FROM best WHERE name_key = $1)",
              {key});
      // Dependent tables go first and the player row last, which frees the name for any token.
      c.query("DELETE FROM best WHERE name_key = $1", {key});
      c.query("DELETE FROM run_boards WHERE name_key = $1", {key});
      c.query("DELETE FROM runs WHERE name_key = $1", {key});
      c.query("DELETE FROM players WHERE name_key = $1", {key});
      return delete_outcome::deleted;
    });
  }

  bool set_hidden(int64_t id, bool hidden) override {
    return write([&](sql_connection &c) {
      // False only when no run has this id; hiding an already hidden run recomputes the same
      // bests.
      const sql_rows found = c.query("SELECT name_key FROM runs WHERE id = $1", {id});
      if (found.empty()) return false;
      const std::string key = found[0][0].value_or("");
      c.query("UPDATE runs SET hidden = $2 WHERE id = $1", {id, int64_t(hidden ? 1 : 0)});
      const sql_rows boards = c.query("SELECT board FROM run_boards WHERE run = $1 ORDER BY board", {id});
      for (const sql_row &b : boards) {
        const std::string board = b[0].value_or("");
        // The player's best on this board, found again from the visible runs.
        const bool had = !c.query("DELETE FROM best WHERE board = $1 AND name_key = $2 RETURNING run", {board, key}).empty();
        // Only visible runs count, with the same tie order as the boards.
        const sql_rows top = c.query(
            "SELECT rb.value, rb.received_ms, rb.run FROM run_boards rb JOIN runs r ON r.id = rb.run"
            " WHERE rb.board = $1 AND rb.name_key = $2 AND r.hidden = 0"
            " ORDER BY rb.value DESC, rb.received_ms, rb.run LIMIT 1",
            {board, key});
        if (!top.empty())
          c.query("INSERT INTO best(board, name_key, value, received_ms, run) VALUES($1, $2, $3, $4, $5)",
                  {board, key, number(top[0][0]), number(top[0][1]), number(top[0][2])});
        // The count moves only when presence changes: hiding the player's only run on a board
        // gives had true and no top, so -1; unhiding it gives +1; other cases leave it.
        if (had != !top.empty()) count_players(c, board, had ? -1 : 1);
      }
      return true;
    });
  }

  int64_t run_count() override {
    auto c = pool_.take();
    // All stored runs, hidden ones included.
    return number(c->query("SELECT COUNT(*) FROM runs").at(0)[0]);
  }

  bool backup(const std::string &path, std::string &error) override {
    auto c = pool_.take();
    // The connection makes the copy; whether it is supported depends on the dialect.
    return c->backup(path, error);
  }

 private:
  // SQLite has one writer at a time and a commit waits for the disk: the uploads that arrive while
  // one transaction is being synced go into the next one together (one sync for all of them).
  // Whoever finds no transaction under way writes the waiting runs and wakes their callers; each
  // caller returns only once the transaction holding its run has committed.
  struct waiting_run {
    // Points at the caller's run, which stays alive because the caller waits until done.
    const new_run *run;
    add_result result;
    // Set from the batch's failed transaction, and the same one for every run in that batch.
    std::exception_ptr error;
    bool done = false;
  };

  add_result add_together(const new_run &run) {
    // me lives in this stack frame; group_ holds its address until a writer marks it done.
    waiting_run me{&run, {}, nullptr};
    std::unique_lock lock(group_mutex_);
    group_.push_back(&me);
    while (!me.done) {
      // Another thread is writing: wait, then look again, since that write may have held this run
      // or only an earlier batch.
      if (group_writing_) {
        group_done_.wait(lock);
        continue;
      }
      // This thread writes everything queued so far, runs of other threads included; it unlocks
      // while writing so new arrivals queue for the next batch.
      group_writing_ = true;
      std::vector<waiting_run *> batch;
      batch.swap(group_);
      lock.unlock();
      try {
        write([&](sql_connection &c) {
          for (waiting_run *w : batch) w->result = add_in(c, *w->run);
          return 0;
        });
      } catch (...) {
        for (waiting_run *w : batch) w->error = std::current_exception();
      }
      lock.lock();
      for (waiting_run *w : batch) w->done = true;
      group_writing_ = false;
      // Wakes every waiter; those not yet done go round again, and one of them writes the next
      // batch.
      group_done_.notify_all();
    }
    if (me.error) std::rethrow_exception(me.error);
    return me.result;
  }

  // Runs f in one write transaction, committed before it returns; tried again when the database
  // asks for it (a deadlock, a busy file).
  template <typename F>
  auto write(F f) -> decltype(f(std::declval<sql_connection &>())) {
    // Up to eight attempts, each on a connection taken afresh; the lease of a failed attempt goes
    // back at the end of its loop pass.
    constexpr int ATTEMPTS = 8;
    for (int attempt = 1;; attempt++) {
      auto c = pool_.take();
      try {
        c->begin_write();
        auto result = f(*c);
        // The result is returned only after commit, so no caller sees a result from a rolled-back
        // transaction.
        c->commit();
        return result;
      } catch (const store_retry &) {
        c->rollback();
        // After the eighth retry request the store_retry reaches the caller.
        if (attempt >= ATTEMPTS) throw;
      } catch (...) {
        // Any other error is rolled back and passed on without a retry.
        c->rollback();
        throw;
      }
    }
  }

  // Rows of (id, name, comment, results, settings, seed, received_ms, hidden).
  static std::vector<stored_run> run_list(const sql_rows &rows) {
    std::vector<stored_run> out;
    for (const sql_row &r : rows) {
      stored_run s;
      // Cells are read by position, so every SELECT feeding this must list its columns in this
      // order.
      s.id = number(r[0]);
      s.name = r[1].value_or("");
      s.comment = r[2].value_or("");
      s.results = results_from(r[3].value_or(""));
      s.settings = settings_from(r[4].value_or(""));
      s.seed = int32_t(number(r[5]));
      s.received_ms = number(r[6]);
      s.hidden = number(r[7]) != 0;
      out.push_back(std::move(s));
    }
    return out;
  }

  static void count_players(sql_connection &c, const std::string &board, int64_t delta) {
    c.query("INSERT INTO board_counts(board, players) VALUES($1, $2)"
            " ON CONFLICT(board) DO UPDATE SET players = board_counts.players + $2",
            {board, delta});
  }

  static int64_t greater(sql_connection &c, const std::string &board, int64_t value) {
    // Players on the board with a strictly higher best; equal values are not counted, so ties
    // share a place.
    return number(c.query("SELECT COUNT(*) FROM best WHERE board = $1 AND value > $2", {board, value}).at(0)[0]);
  }

  void migrate() {
    auto c = pool_.take();
    const bool pg = link_->dialect() == sql_dialect::postgresql;
    c->begin_write();
    try {
      // Two servers starting on one new database take turns here.
      if (pg) c->query("SELECT pg_advisory_xact_lock(20261214)");
      c->query("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
      const sql_rows v = c->query("SELECT version FROM schema_version");
      // No row means a new database at version 0.
      int version = v.empty() ? 0 : int(number(v[0][0]));
      if (version > STORE_SCHEMA_VERSION)
        throw store_error("the database has schema version " + std::to_string(version) +
                          ", newer than this program's " + std::to_string(STORE_SCHEMA_VERSION));
      for (; version < STORE_SCHEMA_VERSION; version++) {
        // From version v the step at index v is applied, until STORE_SCHEMA_VERSION; all steps and
        // the version row commit together or not at all.
        const migration &m = migrations()[std::size_t(version)];
        for (const std::string &sql : pg ? m.postgresql : m.sqlite) c->query(sql);
      }
      if (v.empty()) c->query("INSERT INTO schema_version(version) VALUES($1)", {int64_t(version)});
      else c->query("UPDATE schema_version SET version = $1", {int64_t(version)});
      c->commit();
    } catch (...) {
      c->rollback();
      throw;
    }
  }

  // link_ is declared before pool_, so it exists when the pool's constructor opens connections
  // through it.
  std::unique_ptr<sql_link> link_;
  connection_pool pool_;
  std::mutex group_mutex_;
  std::condition_variable group_done_;
  std::vector<waiting_run *> group_;
  bool group_writing_ = false;
};

}  // namespace

std::unique_ptr<run_store> open_store(const std::string &url, int connections) {
  // Either URL scheme goes to PostgreSQL; any other text names a SQLite file.
  if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
    return std::make_unique<sql_store>(postgres_link(url), connections);
  // "sqlite:runs.db" and "runs.db" name the same file; a bare "sqlite:" leaves an empty path and
  // is refused.
  const std::string path = url.starts_with("sqlite:") ? url.substr(7) : url;
  if (path.empty()) throw store_error("no SQLite file named");
  return std::make_unique<sql_store>(sqlite_link(path), connections);
}
