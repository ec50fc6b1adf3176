// The secret that makes a profile's name its own on a score server. The server keeps only its
// hash; here it lives in the profile's folder, readable by the player alone, and it travels with
// the folder when a profile is copied. It is never drawn on a screen and never written to the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char *TOKEN_FILE_NAME = "online.key";
inline constexpr std::size_t TOKEN_RANDOM_BYTES = 32;
inline constexpr std::size_t TOKEN_TEXT_SIZE = 43;  // 32 bytes in base64url without padding

// base64url (RFC 4648 section 5) without padding.
std::string base64url(const uint8_t *data, std::size_t size);

// A token read from its file: exactly TOKEN_TEXT_SIZE characters of A-Z a-z 0-9 _ -, an optional
// newline. Nothing for anything else.
std::optional<std::string> read_token_file(const std::string &path);

// The profile's token (profile_dir ends with '/'): read, or made from getrandom and kept with mode
// 0600 the first time. A file of the wrong kind is replaced. Nothing when none can be made or kept.
std::optional<std::string> profile_token(const std::string &profile_dir);
