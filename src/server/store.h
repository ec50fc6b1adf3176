// Where the server keeps its runs: one interface, two databases (SQLite, one file for one machine;
// PostgreSQL for many server processes). A server process holds nothing of its own between
// requests, so any number of them share one database.
//
// Every method is safe to call from several threads at once; each takes a connection of its own
// for the call. Every change is one transaction, committed before the method returns, and the
// database's unique keys (not a look before a write) keep a replay stored once and a name owned
// once, whichever process writes first. Methods throw store_error when the database fails.
//
// What is stored:
//  - runs: the exact bytes received, their SHA-256, the re-simulated results, settings, seed,
//    cleaned name and comment, the time received, and whether the operator hid the run;
//  - players: each name's lookup key (name_key) and the SHA-256 of the token that owns it;
//  - the best run of each player on each board, kept up to date in the upload's transaction,
//    so a board page is an index walk whatever the number of runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "server/boards.h"

struct store_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A run ready to store: verified, named, its boards decided (boards_for_run).
struct new_run {
  std::vector<uint8_t> bytes;
  std::string sha256;      // hex of bytes' SHA-256: a repeated upload finds its row by it
  std::string name;        // as shown
  std::string token_hash;  // hex SHA-256 of the uploader's token
  std::string comment;
  game_results results;
  game_settings settings;
  int32_t seed = 0;
  int64_t received_ms = 0;
  std::vector<board_entry> boards;
};

enum class add_outcome {
  added,       // a new row
  existing,    // these bytes were stored before: `run` is that row
  name_taken,  // the name belongs to another token; nothing stored
};

struct add_result {
  add_outcome outcome = add_outcome::added;
  int64_t run = 0;
};

struct stored_run {
  int64_t id = 0;
  std::string name, comment;
  game_results results;
  game_settings settings;
  int32_t seed = 0;
  int64_t received_ms = 0;
  bool hidden = false;
};

struct board_row {
  int64_t place = 0;  // 1 + the number of players with a greater value on the board
  std::string name;
  int32_t value = 0;
  int64_t run = 0;
  int64_t received_ms = 0;
};

struct board_page {
  int64_t total = 0;  // players on the board
  std::vector<board_row> rows;
};

struct run_place {
  std::string board;
  int64_t place = 0;
};

// A player's best on one board and the place it holds there.
struct player_best {
  std::string board;
  int32_t value = 0;
  int64_t run = 0;
  int64_t place = 0;
};

enum class delete_outcome { deleted, no_such_name, wrong_token };

class run_store {
 public:
  virtual ~run_store() = default;

  // Stores the run and enters it on its boards (a player's best only moves up: an equal value
  // keeps the earlier run), or finds the row these bytes already have. The name is claimed for
  // the token when it is free.
  virtual add_result add_run(const new_run &run) = 0;
  // The same for many runs in one transaction (a bulk load: one commit instead of one per run).
  virtual std::vector<add_result> add_runs(const std::vector<new_run> &runs) = 0;

  virtual std::optional<stored_run> run(int64_t id) = 0;
  virtual std::optional<std::vector<uint8_t>> replay_bytes(int64_t id) = 0;

  // Rows offset.. of the board, best first; among equal values the earlier upload first.
  virtual board_page board(const std::string &board, int64_t offset, int64_t limit) = 0;
  // The places a visible run holds by its values (whether or not it is its player's best).
  virtual std::vector<run_place> places(int64_t id) = 0;
  // The run at the top of a board, if any.
  virtual std::optional<int64_t> leader(const std::string &board) = 0;

  // Visible runs, newest first: of everyone, or of one name (in any case of its letters).
  virtual std::vector<stored_run> latest_runs(int64_t offset, int64_t limit) = 0;
  virtual std::vector<stored_run> player_runs(const std::string &name, int64_t offset, int64_t limit) = 0;
  // The name's best on every board it is on, with its place; in no set order.
  virtual std::vector<player_best> player_bests(const std::string &name) = 0;

  // Removes every run of the name and frees it, if token_hash owns it.
  virtual delete_outcome delete_player(const std::string &name, const std::string &token_hash) = 0;
  // Takes a run off its boards or puts it back (each player's best is found again); false when
  // there is no such run.
  virtual bool set_hidden(int64_t id, bool hidden) = 0;

  // Runs stored, hidden ones included.
  virtual int64_t run_count() = 0;
  // A consistent copy of the whole database into a new file (SQLite's online backup); false
  // with a message where the database has no such thing.
  virtual bool backup(const std::string &path, std::string &error) = 0;
};

// "sqlite:PATH" (or a plain path) or "postgresql://..." / "postgres://...". `connections` is how
// many calls may run at once (one per server thread). Creates or migrates the schema. Throws
// store_error.
std::unique_ptr<run_store> open_store(const std::string &url, int connections);

// The schema version this program writes; older databases are migrated on open.
inline constexpr int STORE_SCHEMA_VERSION = 1;
