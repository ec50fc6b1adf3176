// A fixed-size text field of a stored record (a name, a comment, a date) as text: the bytes up to
// its first zero, or the whole field when a file filled it to the brim with no terminator.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
std::string_view field_view(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(field_view(field));
}
