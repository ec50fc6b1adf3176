// The game's log file, log.txt in the working directory, opened and closed on every message
// so nothing is lost when the game dies.
#pragma once

#include <cstddef>

inline constexpr std::size_t LAST_LOG_LINE_SIZE = 256;

extern int check_mode;                          // replay-check run: the log stays silent
extern bool log_quiet;                          // a video export from the command line: silent too
extern char last_log_line[LAST_LOG_LINE_SIZE];  // newest message, cut to fit, for the loading bar

// Truncates log.txt and writes the header. Called once at entry, before any message.
void log_start();

// printf-style; appends one line to log.txt unless check_mode or log_quiet is set.
void log_msg(const char *format, ...) __attribute__((format(printf, 1, 2)));
