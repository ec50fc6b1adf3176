#include "base/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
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

int64_t perf_counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t perf_frequency() { return 1000000000; }
