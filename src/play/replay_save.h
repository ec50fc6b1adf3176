// Keeping the last game under a name of the player's choice: the file name the dialog proposes,
// the alphabet a typed name is reduced to before it reaches a path, and the checks and the write
// of the save itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/replay.h"

// Only these reach a file name; every other typed character becomes "_", so a typed name can
// never climb out of the replays folder or name a hidden file.
inline constexpr const char *SAVE_NAME_CHARS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

inline constexpr int SAVE_TEXT_SIZE = 512;     // name and file-name fields
inline constexpr int SAVE_COMMENT_SIZE = 42;   // the comment field: at most 40 characters
inline constexpr int SAVE_NAME_KEPT = 30;      // characters of the name stored in the replay

// The checksum of the replay the game-over sequence saved as the last game; 0 when that save
// failed. The save dialog refuses a last-game file that does not match it.
extern uint32_t temp_replay_checksum;

// Every character not in SAVE_NAME_CHARS made "_".
std::string save_name_filter(std::string_view text);

// "name_score_floor_combo", filtered.
std::string proposed_replay_file_name(std::string_view name, int32_t score, int32_t floor, int32_t combo);

// The file name with the extension "skr": one it has is replaced (a filtered name has none).
std::string replay_file_name_with_extension(const std::string &file_name);

// The checks of a save, in the order the dialog makes them.
enum class save_check {
  need_name,        // the name is empty: back to the name field
  need_file_name,   // the file name is empty: back to the file-name field
  temp_not_found,   // "Temporary file not found."
  temp_mismatch,    // "Temporary file mismatch."
  exists,           // ask before overwriting
  ready,
};

struct save_request {
  std::string name;
  std::string file_name;
  std::string comment;
};

// Loads the last game from replays_dir into `loaded` (replacing what it held) and checks it
// against temp_checksum and the target path. On ready or exists, `loaded` carries the typed name
// (cut to SAVE_NAME_KEPT) and comment, and `path` is where it goes.
save_check check_replay_save(const save_request &request, const std::string &replays_dir,
                             uint32_t temp_checksum, replay_ptr &loaded, std::string &path);

// Writes the checked copy under the request's file name with today's date, through the safe
// writer. False when the file could not be written.
bool write_replay_save(const save_request &request, const std::string &replays_dir, replay &loaded);
