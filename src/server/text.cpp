#include "server/text.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at data[i] (1..4), or 0 when it is broken.
std::size_t utf8_length(const unsigned char *s, std::size_t n) {
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  std::size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (n < len) return 0;
  for (std::size_t k = 1; k < len; k++) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[k] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

bool is_blank(char c) { return c == ' '; }

}  // namespace

std::string clean_text(const char *data, std::size_t size) {
  std::size_t n = 0;
  while (n < size && data[n] != '\0') n++;
  const auto *s = reinterpret_cast<const unsigned char *>(data);
  std::string out;
  for (std::size_t i = 0; i < n;) {
    const std::size_t len = utf8_length(s + i, n - i);
    if (len == 0) {
      i++;
      continue;
    }
    const bool control = len == 1 && (s[i] < 0x20 || s[i] == 0x7F);
    // C1 controls (U+0080..U+009F) are as unwelcome as C0 ones.
    const bool c1 = len == 2 && s[i] == 0xC2 && s[i + 1] < 0xA0;
    if (!control && !c1) out.append(data + i, len);
    i += len;
  }
  std::size_t start = 0, end = out.size();
  while (start < end && is_blank(out[start])) start++;
  while (end > start && is_blank(out[end - 1])) end--;
  return out.substr(start, end - start);
}

std::string name_key(std::string_view name) {
  std::string key(name);
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  char esc[8];
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c >= 0x80) {
      const std::size_t len = utf8_length(s + i, n - i);
      if (len == 0) {
        out += "\xEF\xBF\xBD";
        i++;
      } else if (len == 3 && c == 0xE2 && s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) {
        out += s[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        i += 3;
      } else {
        out.append(text.data() + i, len);
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += char(c);
        }
    }
    i++;
  }
  out += '"';
  return out;
}

void json_writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

json_writer &json_writer::begin_object() {
  before_value();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

json_writer &json_writer::end_object() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

json_writer &json_writer::begin_array() {
  before_value();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

json_writer &json_writer::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

json_writer &json_writer::key(std::string_view k) {
  before_value();
  out_ += json_quote(k);
  out_ += ':';
  after_key_ = true;
  return *this;
}

json_writer &json_writer::value(std::string_view v) {
  before_value();
  out_ += json_quote(v);
  return *this;
}

json_writer &json_writer::value(int64_t v) {
  before_value();
  out_ += std::to_string(v);
  return *this;
}

json_writer &json_writer::value(bool v) {
  before_value();
  out_ += v ? "true" : "false";
  return *this;
}

json_writer &json_writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

std::string hex_text(const uint8_t *data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; i++) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}
