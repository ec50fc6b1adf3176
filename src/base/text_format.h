// printf-style text into a std::string of any length: the log line, the statistics text and the
// check report all build their text with it.
#pragma once

#include <cstdarg>
#include <string>

// Appends the formatted text to out; nothing when the format cannot be written.
void append_vformat(std::string &out, const char *format, va_list args);
void append_format(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
