/*
 * Keeps each run waiting to be sent as one file in the profile's outbox folder, named by sixteen
 * lowercase hex digits of an FNV-1a hash of its bytes plus ".skr". outbox_add writes the file, and
 * outbox_list returns only files with exactly that name shape, oldest write time first.
 * outbox_read loads one listed file under a size cap, and outbox_remove deletes it.
 */
#include "online/outbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/safe_file.h"

namespace {

// FNV-1a over the bytes: a name, not a defence; the server decides what is a repeat.
uint64_t outbox_hash(const std::vector<uint8_t> &bytes) {
  uint64_t h = 1469598103934665603ull;
  for (const uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

bool outbox_name(const std::string &name) {
  // The name must be twenty characters: sixteen digits from the same lowercase set that "%016llx"
  // writes, then ".skr".
  if (name.size() != 20 || !name.ends_with(".skr")) return false;
  return std::all_of(name.begin(), name.begin() + 16,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string outbox_dir(const std::string &profile_dir) { return profile_dir + OUTBOX_FOLDER; }

std::string outbox_add(const std::string &profile_dir, const std::vector<uint8_t> &bytes) {
  // An empty or oversized run is not kept, and the empty path that comes back tells the caller so.
  if (bytes.empty() || bytes.size() > OUTBOX_FILE_MAX) return {};
  const std::string dir = outbox_dir(profile_dir);
  ::mkdir(dir.c_str(), 0755);
  char name[24];
  // Identical bytes give an identical name, so keeping the same run again writes over its own file
  // instead of adding a second one.
  std::snprintf(name, sizeof name, "%016llx.skr", static_cast<unsigned long long>(outbox_hash(bytes)));
  const std::string path = dir + name;
  return replace_file(path.c_str(), bytes.data(), bytes.size()) ? path : std::string();
}

std::vector<std::string> outbox_list(const std::string &profile_dir) {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(outbox_dir(profile_dir), ec)) {
    const std::string name = entry.path().filename().string();
    if (!outbox_name(name) || !entry.is_regular_file(ec)) continue;
    found.push_back({entry.last_write_time(ec), entry.path().string()});
  }
  // The pairs sort by write time and then by path, so files written at the same moment still come
  // out in a fixed order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto &f : found) paths.push_back(std::move(f.second));
  return paths;
}

std::vector<uint8_t> outbox_read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // The read asks for one byte more than the cap: a read of exactly 524288 bytes is a whole file,
  // and a read of 524289 shows the file is too large.
  std::vector<uint8_t> bytes(OUTBOX_FILE_MAX + 1);
  in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  if (bytes.size() > OUTBOX_FILE_MAX) return {};
  return bytes;
}

void outbox_remove(const std::string &path) { std::remove(path.c_str()); }
