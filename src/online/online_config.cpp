/*
 * Reads, writes and checks the online settings and chooses the server address. The file format is
 * a header line followed by exactly three key=value lines; load_online_config accepts nothing
 * else, and save_online_config writes exactly that. Both run an address through
 * valid_server_address. choose_server_address tries its candidates in order and takes the first
 * one that passes.
 */
#include "online/online_config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/safe_file.h"
#include "build_config.h"

namespace {

constexpr const char *CONFIG_HEADER = "skyhop-online 1";
constexpr std::size_t CONFIG_FILE_MAX = 1024;

// Only the exact texts "0" and "1" are accepted; "true" or " 1" fail, which makes the whole file
// read as off.
bool read_flag(const std::string &value, bool &out) {
  if (value == "0" || value == "1") {
    out = value == "1";
    return true;
  }
  return false;
}

}  // namespace

bool valid_server_address(const std::string &address) {
  if (address.empty() || address.size() > ONLINE_ADDRESS_MAX) return false;
  std::size_t host_at;
  if (address.starts_with("http://")) host_at = 7;
  else if (address.starts_with("https://")) host_at = 8;
  else return false;
  // The character test covers the whole address, including the scheme.
  for (const char c : address)
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`')
      return false;
  // The authority: no credentials, no query or fragment anywhere.
  const std::string rest = address.substr(host_at);
  // There must be a host: the text after the scheme cannot be empty or begin with a path or a
  // port.
  if (rest.empty() || rest[0] == '/' || rest[0] == ':') return false;
  const std::size_t end = rest.find('/');
  const std::string authority = rest.substr(0, end);
  // An '@' before the first '/' would carry credentials, so it is refused; after the first '/' it
  // is allowed.
  if (authority.find('@') != std::string::npos) return false;
  if (address.find('?') != std::string::npos || address.find('#') != std::string::npos) return false;
  return true;
}

std::string choose_server_address(const char *environment, const std::string &menu, const std::string &built) {
  for (std::string candidate : {std::string(environment ? environment : ""), menu, built}) {
    while (!candidate.empty() && candidate.back() == '/') candidate.pop_back();
    if (valid_server_address(candidate)) return candidate;
  }
  return {};
}

std::string server_address(const online_config &c) {
  return choose_server_address(std::getenv("SKYHOP_SERVER"), c.address, SKYHOP_SERVER_URL);
}

online_config load_online_config(const char *path) {
  const online_config off;
  std::ifstream in(path, std::ios::binary);
  if (!in) return off;
  // Reading one byte more than the limit is how an oversized file is detected: 1025 bytes read
  // means it is too long.
  std::string text(CONFIG_FILE_MAX + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  if (text.size() > CONFIG_FILE_MAX) return off;
  std::istringstream lines(text);
  std::string line;
  // Lines are split on '\n' only, so a file with "\r\n" endings fails here because its header line
  // ends in '\r'.
  if (!std::getline(lines, line) || line != CONFIG_HEADER) return off;
  online_config c;
  bool seen_enabled = false, seen_told = false, seen_address = false;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    // Blank lines have no '=', so they also make the file read as off.
    if (eq == std::string::npos) return off;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Each key must appear exactly once. An unknown or repeated key makes the whole file read as
    // off.
    if (key == "enabled" && !seen_enabled) {
      if (!read_flag(value, c.enabled)) return off;
      seen_enabled = true;
    } else if (key == "told" && !seen_told) {
      if (!read_flag(value, c.told)) return off;
      seen_told = true;
    } else if (key == "address" && !seen_address) {
      // An empty address is allowed and means that none was typed.
      if (!value.empty() && !valid_server_address(value)) return off;
      c.address = value;
      seen_address = true;
    } else {
      return off;
    }
  }
  // A file cut short is damaged: every line is written, always.
  if (!seen_enabled || !seen_told || !seen_address || text.back() != '\n') return off;
  return c;
}

bool save_online_config(const online_config &c, const char *path) {
  // An invalid address is refused before the file is touched.
  if (!c.address.empty() && !valid_server_address(c.address)) return false;
  std::string text = std::string(CONFIG_HEADER) + "\n";
  text += std::string("enabled=") + (c.enabled ? "1" : "0") + "\n";
  text += std::string("told=") + (c.told ? "1" : "0") + "\n";
  text += "address=" + c.address + "\n";
  // The text always ends in '\n' and holds all three keys, so load_online_config reads it back.
  return replace_file(path, text.data(), text.size());
}
