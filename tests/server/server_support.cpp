/*
 * Supports the server tests: bot games recorded into replay bytes (and forgeries of them),
 * temporary folders, a minimal JSON number reader, and the server program run as a child process.
 * server_process starts the server on port 0, with stderr going to a numbered log file, and polls
 * that log until the server names the port it listens on; terminate sends SIGTERM and waits.
 * run_server_command runs one-shot commands and captures all their output. A single PostgreSQL 15
 * cluster is created on first use and removed at exit, and fresh_postgres_database adds one new
 * database to it per call.
 */
#include "server_support.h"

#include <cstdio>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "game/bot.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"

// SKYHOP_SERVER_PROGRAM is the built server's path, supplied at build time.
std::string server_program() { return SKYHOP_SERVER_PROGRAM; }

// The input callback gives the bot's input for bot_ticks ticks and then returns false. A game that
// did not end yields an empty vector, which callers test for. The checksum is recomputed before
// the record is serialised.
std::vector<uint8_t> bot_replay(int32_t seed, const std::string &name, int64_t bot_ticks,
                                const game_settings &settings) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      seed, settings, name,
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  if (!game.ended) return {};
  game.rec->checksum = replay_checksum(*game.rec);
  return replay_to_bytes(*game.rec);
}

// The claimed score is raised by one and the checksum recomputed, so the checksum alone does not
// reveal the change. Unreadable input yields an empty vector.
std::vector<uint8_t> forged_replay(const std::vector<uint8_t> &honest) {
  replay_ptr r(replay_from_bytes(honest.data(), honest.size()));
  if (!r) return {};
  r->score += 1;
  r->checksum = replay_checksum(*r);
  return replay_to_bytes(*r);
}

// A byte-for-byte copy, zero bytes included, suited to HTTP bodies and comparison with them.
std::string as_text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

temp_folder::temp_folder() {
  char tmpl[] = "/tmp/skyhop-server-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place. On failure path stays empty, and the destructor then
  // removes nothing.
  path = mkdtemp(tmpl) ? tmpl : "";
}

temp_folder::~temp_folder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

// Finds the first "key": anywhere in the text, nested objects included, and reads a decimal
// integer after it. For example, {"run":7,"name":...} gives 7 for "run", while a value such as
// null gives nullopt because strtoll consumed nothing.
std::optional<int64_t> json_number(const std::string &json, const std::string &key) {
  const std::string needle = "\"" + key + "\":";
  const auto at = json.find(needle);
  if (at == std::string::npos) return std::nullopt;
  const char *start = json.c_str() + at + needle.size();
  char *end = nullptr;
  const long long v = std::strtoll(start, &end, 10);
  if (end == start) return std::nullopt;
  return v;
}

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// argv is built before fork, pointing into args, which outlive exec. The child sends stderr (and
// stdout when asked) into out_path and changes to work_dir. It exits with 126 when chdir fails and
// 127 when exec fails, and those arrive through wait_for as ordinary exit codes.
pid_t spawn(const std::vector<std::string> &args, const std::string &work_dir, const std::string &out_path,
            bool stdout_too) {
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    if (stdout_too) dup2(fd, 1);
    if (chdir(work_dir.c_str()) != 0) _exit(126);
    // The test program may have blocked signals; the server sets its own.
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across exec, so it is cleared before the server starts.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Polls every 10 ms. On timeout the child is killed and reaped, and -1 is returned. Otherwise the
// result is the exit code or, shell-style, 128 plus the signal, so death by SIGTERM gives 143.
int wait_for(pid_t pid, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Shared by server logs and command outputs so that no two files in one folder collide; atomic
// because tests may start servers from several threads.
std::atomic<int> log_number{0};

}  // namespace

// Port 0 lets the kernel choose a free port, which the server reports on stderr. The log is polled
// for up to 30 seconds. If the process exits first, pid_ becomes -1; on timeout the process is
// left running for the destructor to stop.
server_process::server_process(const std::vector<std::string> &args, const std::string &work_dir) {
  log_path_ = work_dir + "/server-" + std::to_string(log_number++) + ".log";
  std::vector<std::string> all = {server_program()};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"--listen", "127.0.0.1:0"});
  pid_ = spawn(all, work_dir, log_path_, false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string mark = "listening on 127.0.0.1:";
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = read_file(log_path_);
    if (const auto at = text.find(mark); at != std::string::npos) {
      port_ = std::atoi(text.c_str() + at + mark.size());
      return;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

server_process::~server_process() {
  // Stops a server still running, allowing 10 seconds before SIGKILL.
  if (pid_ > 0) terminate(10);
}

// The same timeout applies to connecting and to each read; TCP_NODELAY is set on every client.
httplib::Client server_process::client(int timeout_seconds) const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(timeout_seconds, 0);
  c.set_connection_timeout(timeout_seconds, 0);
  c.set_tcp_nodelay(true);
  return c;
}

int server_process::terminate(int timeout_seconds) {
  // -1 when there is no process; clearing pid_ makes later calls and the destructor do nothing.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = wait_for(pid_, timeout_seconds);
  pid_ = -1;
  return status;
}

std::string server_process::log() const { return read_file(log_path_); }

int run_server_command(const std::vector<std::string> &args, const std::string &work_dir, std::string &out) {
  const std::string out_path = work_dir + "/command-" + std::to_string(log_number++) + ".txt";
  std::vector<std::string> all = {server_program()};
  all.insert(all.end(), args.begin(), args.end());
  // stdout and stderr both go to the file that becomes out; the command gets 120 seconds.
  const int status = wait_for(spawn(all, work_dir, out_path, true), 120);
  out = read_file(out_path);
  return status;
}

namespace {

// Without an executable initdb here, the cluster stays not ok and the PostgreSQL tests skip.
const char *PG_BIN = "/usr/lib/postgresql/15/bin";

// Binds port 0 on loopback and returns the assigned port after closing the socket, so another
// process could take the port before PostgreSQL does.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The cluster of the test program: made at the first call, stopped and removed at exit.
struct postgres_cluster {
  std::string folder, url, as_user;
  // Set only after both initdb and pg_ctl start have succeeded.
  bool ok = false;

  postgres_cluster() {
    if (access((std::string(PG_BIN) + "/initdb").c_str(), X_OK) != 0) return;
    char tmpl[] = "/tmp/skyhop-server-pg-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    folder = tmpl;
    // PostgreSQL refuses to run as root: then its own user runs it, on a folder it owns.
    if (geteuid() == 0) {
      const passwd *pw = getpwnam("postgres");
      if (!pw || chown(folder.c_str(), pw->pw_uid, pw->pw_gid) != 0) return;
      as_user = "runuser -u postgres -- ";
    }
    const int port = free_port();
    // The skyhop user with trust authentication lets the URL carry no password.
    // max_connections=200 is set when pg_ctl starts the server, leaving room for many test
    // connections at once.
    const std::string init = as_user + PG_BIN + "/initdb -D " + folder + "/data -U skyhop --auth=trust -E UTF8 --no-sync >" +
                             folder + "/initdb.log 2>&1";
    if (std::system(init.c_str()) != 0) return;
    const std::string start = as_user + PG_BIN + "/pg_ctl -D " + folder + "/data -o \"-k " + folder + " -p " +
                              std::to_string(port) +
                              " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200\" -l " + folder +
                              "/log -w start >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) return;
    // The database name is appended to this base URL by fresh_postgres_database.
    url = "postgresql://skyhop@127.0.0.1:" + std::to_string(port) + "/";
    ok = true;
  }

  ~postgres_cluster() {
    if (folder.empty()) return;
    // A cluster that will not stop is removed with its folder all the same.
    if (ok && std::system((as_user + PG_BIN + "/pg_ctl -D " + folder + "/data -m immediate stop >/dev/null 2>&1").c_str()) != 0)
      std::fprintf(stderr, "postgres_cluster: pg_ctl stop failed for %s\n", folder.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

postgres_cluster &cluster() {
  // Built on the first call and destroyed at program exit, which stops the cluster.
  static postgres_cluster c;
  return c;
}

}  // namespace

std::optional<std::string> postgres_server_url() {
  if (!cluster().ok) return std::nullopt;
  return cluster().url;
}

// The mutex serialises the counter and the creation, so names run t1, t2 and onwards. The
// connection goes to the "postgres" database that initdb creates, since the new database does not
// exist yet.
std::string fresh_postgres_database() {
  static std::mutex mutex;
  static int next = 0;
  std::lock_guard lock(mutex);
  const std::string name = "t" + std::to_string(++next);
  PGconn *c = PQconnectdb((cluster().url + "postgres").c_str());
  PQclear(PQexec(c, ("CREATE DATABASE " + name).c_str()));
  PQfinish(c);
  return cluster().url + name;
}
