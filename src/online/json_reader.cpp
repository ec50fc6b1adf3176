/*
 * Parses JSON text into a json_value tree by recursive descent over a json_cursor that holds the
 * text and a read position. parse_json starts read_value at depth 0, and read_value dispatches on
 * the first non-blank character to object, array, string, literal or number readers, each
 * advancing the same cursor. Every reader returns false on the first malformed byte, and that
 * false travels straight up so the whole parse yields no value. get and whole read the finished
 * tree.
 */
#include "online/json_reader.h"

#include <cmath>
#include <cstdlib>

const json_value *json_value::get(const std::string &key) const {
  // Any non-object, even an array, answers nullptr, so chained lookups into unexpected shapes end
  // quietly.
  if (type != kind::object) return nullptr;
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

std::optional<int64_t> json_value::whole() const {
  if (type != kind::number || !std::isfinite(number) || std::floor(number) != number) return std::nullopt;
  // The ±9e18 bound lies inside the int64 range (about ±9.22e18), so the cast below cannot
  // overflow. For example 3.0 gives 3, while 2.5, infinity or 1e19 give nothing.
  if (number < -9.0e18 || number > 9.0e18) return std::nullopt;
  return int64_t(number);
}

namespace {

// The read position only moves forward. On failure it is left wherever the reader stopped, since a
// failed parse is thrown away whole.
struct json_cursor {
  std::string_view s;
  std::size_t at = 0;

  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  bool take(char c) {
    blanks();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Unlike take, this skips no blanks first. read_value has already skipped them, and the
  // surrogate check needs the low half right after the high one.
  bool word(std::string_view w) {
    if (s.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
};

// Encodes one code point as one to four bytes. For example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Reads exactly four hex digits in either case, most significant first, and fails when fewer than
// four characters remain.
bool read_hex4(json_cursor &c, uint32_t &out) {
  if (c.at + 4 > c.s.size()) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const char h = c.s[c.at++];
    out <<= 4;
    if (h >= '0' && h <= '9') out |= uint32_t(h - '0');
    else if (h >= 'a' && h <= 'f') out |= uint32_t(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F') out |= uint32_t(h - 'A' + 10);
    else return false;
  }
  return true;
}

bool read_string(json_cursor &c, std::string &out) {
  if (!c.take('"')) return false;
  while (c.at < c.s.size()) {
    const char ch = c.s[c.at++];
    if (ch == '"') return true;
    // Raw control characters must be escaped in JSON, so one here rejects the string. Bytes of
    // 0x80 and above are copied unchanged.
    if (static_cast<unsigned char>(ch) < 0x20) return false;
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (c.at >= c.s.size()) return false;
    const char e = c.s[c.at++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t cp;
        if (!read_hex4(c, cp)) return false;
        if (cp >= 0xD800 && cp < 0xDC00) {
          uint32_t low;
          if (!c.word("\\u") || !read_hex4(c, low) || low < 0xDC00 || low >= 0xE000) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          return false;
        }
        append_utf8(out, cp);
        break;
      }
      default: return false;
    }
  }
  // The text ended before the closing quote.
  return false;
}

bool read_number(json_cursor &c, double &out) {
  const std::size_t start = c.at;
  if (c.at < c.s.size() && c.s[c.at] == '-') ++c.at;
  const std::size_t digits = c.at;
  // The loop gathers a loose run of number-like characters, and strtod then decides validity.
  // Because only e and E are admitted as letters, words such as inf or nan never reach strtod.
  while (c.at < c.s.size() && ((c.s[c.at] >= '0' && c.s[c.at] <= '9') || c.s[c.at] == '.' || c.s[c.at] == 'e' ||
                               c.s[c.at] == 'E' || c.s[c.at] == '+' || c.s[c.at] == '-'))
    ++c.at;
  // Fails when there is no character after the optional sign, or when the token is longer than 40
  // characters.
  if (c.at == digits || c.at - start > 40) return false;
  const std::string text(c.s.substr(start, c.at - start));
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // strtod must consume the whole token, so "1.2.3" fails. isfinite rejects overflow such as
  // 1e999.
  return end == text.c_str() + text.size() && std::isfinite(out);
}

bool read_value(json_cursor &c, json_value &v, int depth) {
  // Values at depths 0 to 16 are accepted. A container at depth 16 may only be empty, because its
  // first member would be at depth 17.
  if (depth > JSON_DEPTH_MAX) return false;
  c.blanks();
  if (c.at >= c.s.size()) return false;
  const char ch = c.s[c.at];
  if (ch == '{') {
    ++c.at;
    v.type = json_value::kind::object;
    if (c.take('}')) return true;
    do {
      std::string key;
      c.blanks();
      if (!read_string(c, key) || !c.take(':')) return false;
      json_value member;
      if (!read_value(c, member, depth + 1)) return false;
      // With a duplicate key, the later member replaces the earlier one.
      v.members[key] = std::move(member);
    } while (c.take(','));
    return c.take('}');
  }
  if (ch == '[') {
    ++c.at;
    v.type = json_value::kind::array;
    if (c.take(']')) return true;
    do {
      json_value item;
      if (!read_value(c, item, depth + 1)) return false;
      v.items.push_back(std::move(item));
    } while (c.take(','));
    return c.take(']');
  }
  if (ch == '"') {
    v.type = json_value::kind::text;
    return read_string(c, v.text);
  }
  if (c.word("true")) {
    v.type = json_value::kind::boolean;
    v.flag = true;
    return true;
  }
  if (c.word("false")) {
    v.type = json_value::kind::boolean;
    return true;
  }
  // null keeps the default kind::null set on the json_value.
  if (c.word("null")) return true;
  // Whatever is left must be a number, so any other character fails in read_number.
  v.type = json_value::kind::number;
  return read_number(c, v.number);
}

}  // namespace

std::optional<json_value> parse_json(std::string_view text) {
  if (text.size() > JSON_TEXT_MAX) return std::nullopt;
  json_cursor c{text};
  json_value v;
  if (!read_value(c, v, 0)) return std::nullopt;
  c.blanks();
  // Trailing blanks are allowed; any other character after the value rejects the whole text.
  if (c.at != text.size()) return std::nullopt;
  return v;
}
