/*
 * Makes untrusted text fit to place in HTML and in URL paths. html_text escapes the five
 * characters that are special in markup and scans the rest as UTF-8, using utf8_length to keep
 * each well-formed sequence whole and replace every byte that does not start one. path_segment
 * percent-encodes everything outside a small set of letters, digits and marks.
 */
#include "server/page_html.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  // Reading past the end yields 0, which is no continuation byte, so a sequence cut short by the
  // end of the text has length 0.
  const auto byte = [&](std::size_t k) { return k < s.size() ? uint8_t(s[k]) : 0; };
  const uint8_t c = byte(i);
  if (c < 0x80) return 1;
  const auto cont = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  // Leads 0xC0 and 0xC1 would only make overlong two-byte forms; they fall through to 0 with the
  // stray continuation bytes 0x80 to 0xBF.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const uint8_t c1 = byte(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;  // overlong, surrogate
    return cont(i + 1) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const uint8_t c1 = byte(i + 1);
    // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one above 0x8F goes past the
    // last code point.
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
    return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; i++; continue;
      case '<': out += "&lt;"; i++; continue;
      case '>': out += "&gt;"; i++; continue;
      case '"': out += "&quot;"; i++; continue;
      case '\'': out += "&#39;"; i++; continue;
      default: break;
    }
    const std::size_t n = utf8_length(text, i);
    // Only the one bad byte is replaced and skipped, so a valid sequence starting right after it
    // is still kept.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i++;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

// A dot is encoded too: a name "." or ".." must not become a segment the browser resolves.
std::string path_segment(std::string_view text) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string out;
  // For example "a b/é" becomes "a%20b%2F%C3%A9", each byte of a multibyte character encoded on
  // its own.
  for (const char ch : text) {
    const auto c = uint8_t(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}
