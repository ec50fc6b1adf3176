// Runs waiting to be sent: one file per replay in the profile's outbox/ folder, named by a hash of
// its bytes, so the same run kept twice is one file and the server, which treats repeated bytes
// as one run, never counts it twice either. A run leaves the outbox only once the server has
// answered for good (placed, or refused for a reason that sending again cannot change).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char *OUTBOX_FOLDER = "outbox/";
// Larger files in the outbox are not replays the game wrote; they are left alone.
inline constexpr std::size_t OUTBOX_FILE_MAX = 512 * 1024;

// "profiles/<name>/outbox/" for "profiles/<name>/".
std::string outbox_dir(const std::string &profile_dir);

// Keeps the bytes in the outbox (written safely); the file's path, empty when it failed.
std::string outbox_add(const std::string &profile_dir, const std::vector<uint8_t> &bytes);

// The outbox's runs, oldest first; only files named as outbox_add names them are listed.
std::vector<std::string> outbox_list(const std::string &profile_dir);

// A listed file's bytes; empty when it cannot be read or is too large.
std::vector<uint8_t> outbox_read(const std::string &path);

void outbox_remove(const std::string &path);
