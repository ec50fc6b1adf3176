#include "replays/replay_list.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replay/replay.h"

namespace {

// The folder text as the base of its entries' paths: without trailing separators, so
// "profiles/a/replays/" and "profiles/a/replays" list the same paths.
std::string folder_base(const std::string &folder) {
  if (folder.empty()) return ".";
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") return "";
  return base;
}

std::string entry_path(const std::string &folder, const char *name) {
  return folder_base(folder) + "/" + name;
}

bool has_skr_extension(const char *name) {
  const char *dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot + 1, "skr") == 0;
}

bool is_plain_name(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string browser_entry_name(const browser_entry &e) { return file_name_without_folder(e.path); }

namespace {

bool by_value(const browser_entry &a, int sort_column) {
  return !a.is_folder && sort_column >= SORT_SCORE && sort_column <= SORT_FLOOR;
}

// The order with the two files' values already read.
bool entry_before(const browser_entry &a, int32_t a_value, const browser_entry &b, int32_t b_value,
                  int sort_column) {
  if (a.is_folder != b.is_folder) return a.is_folder > b.is_folder;
  if (!by_value(a, sort_column)) return strcasecmp(a.path.c_str(), b.path.c_str()) < 0;
  // Values of older versions are large negative codes, so those files sort after every current
  // one without a rule of their own.
  return a_value > b_value;
}

}  // namespace

void scan_replay_folder(const std::string &folder, int sort_column, browser_list &list) {
  list.clear();
  DIR *dir = ::opendir(folder_base(folder).empty() ? "/" : folder_base(folder).c_str());
  if (!dir) return;
  while (dirent *found = ::readdir(dir)) {
    if (int(list.size()) >= BROWSER_CAPACITY) break;
    const char *name = found->d_name;
    if (std::strcmp(name, ".") == 0) continue;
    browser_entry e;
    e.path = entry_path(folder, name);
    struct stat st;
    const bool folder_entry = ::stat(e.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder_entry) {
      e.is_folder = 1;
      e.is_parent = std::strcmp(name, "..") == 0;
    } else {
      if (!has_skr_extension(name)) continue;
      const int32_t v = replay_file_value(e.path, 0);
      if (v == -1 || v == -1000) continue;
      e.version = v == -1001 ? 1 : v == -1130 ? 130 : 0;
    }
    list.push_back(std::move(e));
  }
  ::closedir(dir);
  // Each file's header is read once for the sort rather than at every comparison: a full folder
  // sorted in a few milliseconds rather than a second, and an order that stays consistent even
  // when a file changes while it is listed.
  std::vector<int32_t> values(list.size(), 0);
  for (std::size_t i = 0; i < list.size(); i++)
    if (by_value(list[i], sort_column)) values[i] = replay_file_value(list[i].path, sort_column);
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entry_before(list[a], values[a], list[b], values[b], sort_column);
  });
  browser_list sorted;
  sorted.reserve(list.size());
  for (std::size_t i : order) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

bool delete_listed_replay(const std::string &folder, const browser_entry &e) {
  if (e.is_folder || e.is_parent) return false;
  const std::string name = browser_entry_name(e);
  if (!is_plain_name(name) || e.path != entry_path(folder, name.c_str())) return false;
  struct stat st;
  if (::lstat(e.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(e.path.c_str()) == 0;
}

std::string open_listed_folder(const browser_entry &e) {
  if (!e.is_folder) return {};
  char resolved[PATH_MAX];
  if (!::realpath(e.path.c_str(), resolved)) return {};
  std::string folder = resolved;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}
