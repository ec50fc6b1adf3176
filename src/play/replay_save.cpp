/*
 * Builds save file names from typed text reduced to letters and digits, and saves a named copy of
 * the last game in two calls. check_replay_save loads the last-game file, matches its checksum,
 * copies the typed name and comment into it and builds the target path; the dialog then asks about
 * an existing file, and write_replay_save writes that same loaded replay under the same filtered
 * name.
 */
#include "play/replay_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

uint32_t temp_replay_checksum = 0;

std::string save_name_filter(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c == 0 || !std::strchr(SAVE_NAME_CHARS, c)) c = '_';
  return out;
}

std::string proposed_replay_file_name(std::string_view name, int32_t score, int32_t floor, int32_t combo) {
  char numbers[48];
  // Name "ab" with 1200, 45, 7 gives "ab_1200_45_7"; a minus sign of a negative number becomes '_'
  // in the filter.
  std::snprintf(numbers, sizeof numbers, "_%d_%d_%d", score, floor, combo);
  return save_name_filter(std::string(name) + numbers);
}

std::string replay_file_name_with_extension(const std::string &file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A filtered name has no dot, so it simply gains ".skr".
  return (dot == std::string::npos ? file_name : file_name.substr(0, dot)) + ".skr";
}

namespace {

// Bounded copy into a fixed text field, zero-filled after the text.
template <std::size_t N>
void set_field(char (&field)[N], const std::string &text, std::size_t kept) {
  std::memset(field, 0, N);
  // At most N-1 bytes are copied, so the field always ends with a zero.
  std::memcpy(field, text.data(), std::min({text.size(), kept, N - 1}));
}

bool path_exists(const std::string &path) {
  struct stat st;
  // lstat counts a symbolic link as existing, even one pointing nowhere.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

save_check check_replay_save(const save_request &request, const std::string &replays_dir,
                             uint32_t temp_checksum, replay_ptr &loaded, std::string &path) {
  if (request.name.empty()) return save_check::need_name;
  if (request.file_name.empty()) return save_check::need_file_name;
  loaded.reset(load_replay(replays_dir + LAST_GAME_FILE));
  if (!loaded) return save_check::temp_not_found;
  if (replay_checksum(*loaded) != temp_checksum) return save_check::temp_mismatch;
  set_field(loaded->name, request.name, SAVE_NAME_KEPT);
  // The comment keeps at most 40 characters.
  set_field(loaded->comment, request.comment, SAVE_COMMENT_SIZE - 2);
  // The dialog filters what is typed; filtering again here keeps the path inside the folder
  // whoever calls.
  path = replays_dir + replay_file_name_with_extension(save_name_filter(request.file_name));
  return path_exists(path) ? save_check::exists : save_check::ready;
}

bool write_replay_save(const save_request &request, const std::string &replays_dir, replay &loaded) {
  const std::string file = replay_file_name_with_extension(save_name_filter(request.file_name));
  // save_replay returns 0 on success.
  return save_replay(replays_dir, file, loaded, loaded.entry_count, true) == 0;
}
