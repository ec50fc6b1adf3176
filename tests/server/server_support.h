// What the server's tests share: replays recorded as the game records them, a real skyhop-server
// process on a free loopback port, and a throwaway PostgreSQL cluster.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"

// A bot's game with this seed: the bot climbs for `bot_ticks`, then stands until it falls.
// The file's bytes, checksum set, as the game saves them.
std::vector<uint8_t> bot_replay(int32_t seed, const std::string &name, int64_t bot_ticks = 600,
                                const game_settings &settings = classic_settings(1));
// The same file claiming one point more than it scored, its checksum made to fit the lie.
std::vector<uint8_t> forged_replay(const std::vector<uint8_t> &honest);
std::string as_text(const std::vector<uint8_t> &bytes);

// A folder under /tmp, removed with everything in it.
struct temp_folder {
  temp_folder();
  ~temp_folder();
  std::string path;
};

// The number after "key": in a JSON text, if there is one.
std::optional<int64_t> json_number(const std::string &json, const std::string &key);

// A skyhop-server child process serving on a free port.
class server_process {
 public:
  // `args` after the program's name; --listen 127.0.0.1:0 is added.
  explicit server_process(const std::vector<std::string> &args, const std::string &work_dir);
  ~server_process();
  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  httplib::Client client(int timeout_seconds = 30) const;
  // SIGTERM, then the exit status (-1: did not end within the time).
  int terminate(int timeout_seconds = 30);
  std::string log() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_path_;
};

// Runs the server program once (an admin command, --help) and returns its exit status; the
// output goes to `out`.
int run_server_command(const std::vector<std::string> &args, const std::string &work_dir, std::string &out);

// A PostgreSQL 15 cluster for the whole test program, started at the first call as an
// unprivileged user in a temporary folder (fsync off) and removed at exit. Empty when
// PostgreSQL is not installed.
std::optional<std::string> postgres_server_url();
// A new empty database in that cluster: its URL.
std::string fresh_postgres_database();

std::string server_program();
