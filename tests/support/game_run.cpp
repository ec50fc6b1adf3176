/*
 * Each GameFolder copies the program and every file named in the SKYHOP_SHIPPED_FILES list into a
 * new temporary directory, and its destructor removes that directory. run_program forks, points
 * the child's standard output and error at two temporary files, and applies the environment
 * changes in the child before execv. The parent polls until the child exits or the deadline
 * passes, then reads both files into the RunResult and deletes them. run_game runs the copy's own
 * skyhop with "/" as the working directory.
 */
#include "support/game_run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, which GameFolder::read relies on for
// missing files.
std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> shipped_game_files() {
  // The program comes first, followed by one relative path per non-empty line of the list.
  std::vector<std::string> files = {"skyhop"};
  std::ifstream list(SKYHOP_SHIPPED_FILES);
  if (!list) throw std::runtime_error("no list of shipped files: " SKYHOP_SHIPPED_FILES);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

GameFolder::GameFolder() {
  // mkdtemp overwrites the trailing XXXXXX in the buffer itself, so the final name is taken from
  // tmpl afterwards.
  std::string tmpl = (fs::temp_directory_path() / "skyhop-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
  const fs::path from = SKYHOP_GAME_DIR;
  for (const std::string &relative : shipped_game_files()) {
    const fs::path to = fs::path(path) / relative;
    // Listed paths can sit in subfolders such as data/, so the parent directories must exist
    // before copy_file.
    fs::create_directories(to.parent_path());
    fs::copy_file(from / relative, to);  // throws if the build's file is missing
  }
  fs::create_directories(fs::path(path) / "screenshots");
}

GameFolder::~GameFolder() {
  std::error_code ec;
  // The error_code overload is used so that a failed removal cannot throw out of the destructor.
  fs::remove_all(path, ec);
}

// PATH is split at each ':' and an empty entry means the current directory. For example, "/a::/b"
// tries /a, ., then /b. The loop condition start <= size lets a trailing colon, as in "/a:", still
// try ".".
std::string find_program(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

std::string GameFolder::read(const std::string &relative) const { return read_file(file(relative)); }

bool GameFolder::exists(const std::string &relative) const { return fs::exists(file(relative)); }

std::map<std::string, long> GameFolder::files() const {
  std::map<std::string, long> out;
  for (const auto &e : fs::recursive_directory_iterator(path))
    if (e.is_regular_file()) out[fs::relative(e.path(), path).string()] = long(e.file_size());
  return out;
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &working_dir, const std::vector<std::string> &env,
                      int timeout_seconds, int stdin_fd) {
  RunResult result;
  char out_name[] = "/tmp/skyhop-out-XXXXXX";
  char err_name[] = "/tmp/skyhop-err-XXXXXX";
  // The child inherits both descriptors, so its output reaches these files even after the parent
  // closes them.
  int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    if (stdin_fd >= 0) dup2(stdin_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // Exit code 126 marks a failed chdir and 127 a failed execv, so a test can tell them apart
    // from the program's own codes.
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    for (const auto &e : env) {
      auto eq = e.find('=');
      std::string name = e.substr(0, eq), value = eq == std::string::npos ? "" : e.substr(eq + 1);
      // "NAME=" and a bare "NAME" without '=' both unset the variable instead of setting it to
      // empty.
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    // The parent polls every 5 ms without blocking. At the deadline it sends SIGKILL and then
    // reaps the child, so no zombie is left behind.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child killed by a signal, including the timeout's SIGKILL, leaves exit_code at -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  close(out_fd);
  close(err_fd);
  // The files are read only after the child has been reaped, so all of its output is in them.
  result.out = read_file(out_name);
  result.err = read_file(err_name);
  unlink(out_name);
  unlink(err_name);
  return result;
}

RunResult run_game(const GameFolder &folder, const std::vector<std::string> &args,
                   const std::vector<std::string> &env, int timeout_seconds, int stdin_fd) {
  // Started from elsewhere on purpose: the game must find its folder by itself.
  return run_program(folder.file("skyhop"), args, "/", env, timeout_seconds, stdin_fd);
}
