#include "base/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

bool open_web_address(const char *address) {
  if (!address || !*address) return false;
  // The helper's exec reports back through a pipe that closes on a successful exec, so a missing
  // or unstartable opener is known before the player is told the browser opened.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Double fork: the helper belongs to init at once, so it never stays a zombie of the game and
  // no handler for other children is needed.
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      char program[] = "xdg-open";
      char *argv[] = {program, const_cast<char *>(address), nullptr};
      execvp(program, argv);
      const int error = errno;
      if (write(report[1], &error, sizeof error) < 0) _exit(127);
      _exit(127);
    }
    if (grandchild < 0) {
      const int error = errno;
      if (write(report[1], &error, sizeof error) < 0) _exit(1);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Nothing arrives when the exec worked: the pipe closes with the helper's exec.
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}

std::string executable_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, std::size_t(n));
  auto slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string data_folder_for(const std::string &executable_folder, bool (*is_folder)(const std::string &path)) {
  if (executable_folder.empty() || is_folder(executable_folder + "data")) return executable_folder;
  constexpr std::string_view games = "/games/";
  if (executable_folder.size() >= games.size() &&
      executable_folder.compare(executable_folder.size() - games.size(), games.size(), games) == 0) {
    const std::string shared =
        executable_folder.substr(0, executable_folder.size() - games.size()) + "/share/games/skyhop/";
    if (is_folder(shared + "data")) return shared;
  }
  return executable_folder;
}

std::string game_data_folder() {
  return data_folder_for(executable_folder(), [](const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  });
}

namespace {
std::string start_folder;
}  // namespace

void remember_start_folder() {
  std::string path(256, '\0');
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return;
    path.resize(path.size() * 2);
  }
  start_folder.assign(path.c_str());
  if (start_folder.empty() || start_folder.back() != '/') start_folder += '/';
}

std::string caller_path(const std::string &name) {
  if (name.empty() || name[0] == '/' || start_folder.empty()) return name;
  const std::string path = start_folder + name;
  return access(path.c_str(), F_OK) == 0 ? path : name;
}

std::string caller_output_path(const std::string &name) {
  if (name.empty() || name[0] == '/' || start_folder.empty()) return name;
  return start_folder + name;
}

int64_t perf_counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t perf_frequency() { return 1000000000; }
