// Texts that come from strangers' files, made safe to store and to write out: valid UTF-8 without
// control characters, and JSON that stays JSON whatever the text held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text of a fixed field (up to `size` bytes or its terminator) as valid UTF-8: broken
// sequences, overlong forms, surrogates and control characters are dropped, blanks at both ends
// trimmed.
std::string clean_text(const char *data, std::size_t size);

// The lookup form of a player's name: ASCII letters folded to lower case, so "Ann" and "ANN" are
// one name. Other letters stay as they are.
std::string name_key(std::string_view name);

// `text` as a JSON string literal with its quotes. Besides what JSON requires, < > & and the line
// separators U+2028/9 are written as \u escapes, so the literal is safe inside an HTML script too;
// bytes that are not valid UTF-8 become U+FFFD.
std::string json_quote(std::string_view text);

// A small JSON writer: commas and quoting are its business, the shape the caller's.
class json_writer {
 public:
  json_writer &begin_object();
  json_writer &end_object();
  json_writer &begin_array();
  json_writer &end_array();
  json_writer &key(std::string_view k);
  json_writer &value(std::string_view v);
  json_writer &value(const char *v) { return value(std::string_view(v)); }
  json_writer &value(int64_t v);
  json_writer &value(int32_t v) { return value(int64_t(v)); }
  json_writer &value(bool v);
  json_writer &null();
  const std::string &text() const { return out_; }

 private:
  void before_value();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written into it yet
  bool after_key_ = false;
};

// Lower-case hexadecimal of bytes.
std::string hex_text(const uint8_t *data, std::size_t size);
