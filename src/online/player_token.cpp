#include "online/player_token.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/safe_file.h"

std::string base64url(const uint8_t *data, std::size_t size) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bits = (bits << 8) | data[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += ALPHABET[(bits >> count) & 0x3F];
    }
  }
  if (count > 0) out += ALPHABET[(bits << (6 - count)) & 0x3F];
  return out;
}

std::optional<std::string> read_token_file(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char buffer[TOKEN_TEXT_SIZE + 2];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got < ssize_t(TOKEN_TEXT_SIZE)) return std::nullopt;
  if (got == ssize_t(TOKEN_TEXT_SIZE) + 1 && buffer[TOKEN_TEXT_SIZE] != '\n') return std::nullopt;
  if (got > ssize_t(TOKEN_TEXT_SIZE) + 1) return std::nullopt;
  std::string token(buffer, TOKEN_TEXT_SIZE);
  for (const char c : token)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return std::nullopt;
  return token;
}

namespace {

bool random_bytes(uint8_t *out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::getrandom(out + got, size - got, 0);
    if (n < 0) return false;
    got += std::size_t(n);
  }
  return true;
}

// The token goes into a temporary created private from the start (never readable by others, even
// for a moment), then replaces the file safely.
bool write_token_file(const std::string &path, const std::string &token) {
  // mkostemp makes the file 0600 with O_EXCL, under a name of its own beside the target.
  std::string temp = path + ".tmp.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = token + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  return commit_temp_file(temp.c_str(), path.c_str());
}

}  // namespace

std::optional<std::string> profile_token(const std::string &profile_dir) {
  const std::string path = profile_dir + TOKEN_FILE_NAME;
  if (std::optional<std::string> kept = read_token_file(path)) {
    // A copy of the folder made by other means may have widened its mode.
    ::chmod(path.c_str(), 0600);
    return kept;
  }
  uint8_t bytes[TOKEN_RANDOM_BYTES];
  if (!random_bytes(bytes, sizeof bytes)) return std::nullopt;
  const std::string token = base64url(bytes, sizeof bytes);
  if (!write_token_file(path, token)) return std::nullopt;
  return token;
}
