#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/text_format.h"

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

  std::string text;
  va_list args;
  va_start(args, format);
  append_vformat(text, format, args);
  va_end(args);

  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
  std::snprintf(last_log_line, sizeof last_log_line, "%s", text.c_str());
}
