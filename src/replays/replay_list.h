// The replay browser's list: the replay files and sub-folders of one folder, sorted by the
// column the player chose. Everything here reads the disk but draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int BROWSER_CAPACITY = 1024;

// Sort columns, kept in skyhop.cfg between visits and runs.
enum { SORT_NAME = 1, SORT_SCORE = 2, SORT_COMBO = 3, SORT_FLOOR = 4 };

struct browser_entry {
  std::string path;       // the folder, "/", the entry's own name
  uint8_t is_folder = 0;
  uint8_t is_parent = 0;  // the folder entry ".."
  int32_t version = 0;    // files: 1 for "SKR001", 130 for "SKR130", 0 otherwise
};

using browser_list = std::vector<browser_entry>;

// The name shown for an entry: the last part of its path.
std::string browser_entry_name(const browser_entry &e);

// Lists the folder: its sub-folders (with ".." but not "."), and the files ending in ".skr"
// (any case) that begin with "SKR", at most BROWSER_CAPACITY entries, sorted. A folder that
// cannot be read gives an empty list. The order: folders first; folders, and files by name, in
// ascending case-blind order of their paths; files by score, combo or floor with the larger value
// first, each file's header read once (only the bytes up to that value). A column outside 2..4
// sorts files by name.
void scan_replay_folder(const std::string &folder, int sort_column, browser_list &list);

// Deletes the listed file, and only it: the entry must be a file whose path is the browsed
// folder, "/", and a plain name. False when anything else is asked or the file stays.
bool delete_listed_replay(const std::string &folder, const browser_entry &e);

// The folder text after opening a listed folder: its canonical absolute path with a trailing
// "/", so replay file names can be appended to it as to every replays folder. Empty when the
// folder cannot be resolved.
std::string open_listed_folder(const browser_entry &e);
