#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

int check_mode = 0;
char last_log_line[LAST_LOG_LINE_SIZE] = "";

namespace {
constexpr const char *LOG_FILE = "log.txt";
}

void log_start() {
  FILE *f = std::fopen(LOG_FILE, "w");
  if (!f) return;
  std::fprintf(f, "Skyhop v%s - log file\n----------------------------\n", APP_VERSION);
  std::fclose(f);
}

void log_msg(const char *format, ...) {
  if (check_mode) return;
  FILE *f = std::fopen(LOG_FILE, "a");
  if (!f) return;

  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(needed > 0 ? std::size_t(needed) : 0, '\0');
  if (needed > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);

  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
  std::snprintf(last_log_line, sizeof last_log_line, "%s", text.c_str());
}
