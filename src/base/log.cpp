#include "base/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text_format.h"
#include "base/version.h"

int check_mode = 0;
bool log_quiet = false;
char last_log_line[LAST_LOG_LINE_SIZE] = "";

namespace {
constexpr const char *LOG_FILE = "log.txt";
}

void log_start() {
  // The header over whatever the file held, then the file cut to the header's length: the same
  // file as opening it truncated, but a file truncated to nothing and written again is flushed
  // to the disk when it is closed, and every replay check would wait for that.
  std::string header;
  append_format(header, "Skyhop v%s - log file\n----------------------------\n", APP_VERSION);
  const int fd = ::open(LOG_FILE, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::size_t written = 0;
  while (written < header.size()) {
    const ssize_t n = ::write(fd, header.data() + written, header.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += std::size_t(n);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size != off_t(written)) {
    while (::ftruncate(fd, off_t(written)) != 0 && errno == EINTR) {
    }
  }
  ::close(fd);
}

void log_msg(const char *format, ...) {
  if (check_mode || log_quiet) return;
  FILE *f = std::fopen(LOG_FILE, "a");
  if (!f) return;

  std::string text;
  va_list args;
  va_start(args, format);
  append_vformat(text, format, args);
  va_end(args);

  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
  std::snprintf(last_log_line, sizeof last_log_line, "%s", text.c_str());
}
