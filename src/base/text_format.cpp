/*
 * Formats printf-style text onto the end of a string in two passes: the first measures the length,
 * and the second writes into room made for it.
 */
#include "base/text_format.h"

#include <cstdio>

void append_vformat(std::string &out, const char *format, va_list args) {
  va_list copy;
  // The measuring pass uses its own copy of the list, so args is still unread for the writing
  // pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return;
  // Written in place, terminator included, then the terminator dropped again.
  const std::size_t at = out.size();
  out.resize(at + std::size_t(needed) + 1);
  std::vsnprintf(out.data() + at, std::size_t(needed) + 1, format, args);
  out.resize(at + std::size_t(needed));
}

void append_format(std::string &out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  append_vformat(out, format, args);
  va_end(args);
}
