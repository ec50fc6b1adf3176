// One player's lasting record: lifetime statistics, personal bests, best-replay file names,
// preferred options. Each profile lives in profiles/<name>/ with its profile file
// (<name>.skp: the 1360-byte record, then the 36-byte key bindings), its statistics text and its
// replays folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/controls.h"

inline constexpr int PROFILE_SIZE = 1360;
inline constexpr int PROFILE_FILE_SIZE = PROFILE_SIZE + int(CONTROLS_STORED_SIZE);  // 1396
inline constexpr int PROFILE_CHECK_OFFSET = 40;
inline constexpr const char *PROFILE_MAGIC = "SKP140";
inline constexpr const char *PROFILE_ROOT = "profiles/";
inline constexpr const char *GUEST_PROFILE = "guest";
inline constexpr int PROFILE_NAME_MAX = 30;  // typed names; the field holds 34 bytes
inline constexpr int BEST_REPLAY_SLOTS = 32;
inline constexpr int BEST_REPLAY_NAME_SIZE = 32;
inline constexpr int CLOCK_LEVELS = 5;
inline constexpr int JUMP_SIZES = 5;
inline constexpr int COMBO_LEVELS = 10;

// Field order and sizes are the stored layout; profile_encode/profile_decode move them field by
// field. Counters are signed 32-bit.
struct profile {
  char magic[6];  // "SKP140", no terminator
  char name[34];
  uint32_t profile_check;
  int32_t games_played;
  int32_t custom_games_played;
  int32_t games_quit;
  int32_t time_played;  // seconds
  int32_t floors_jumped;
  int32_t total_score;
  int32_t combos_jumped;
  int32_t combo_length_total;
  int32_t highest_floor_ever;
  int32_t best_combo_ever;
  int32_t best_score_ever;
  int32_t top_floor_no_combo;
  int32_t longest_lost_combo;
  std::array<int32_t, CLOCK_LEVELS> cc_games;  // index 0 is clock level 1
  std::array<int32_t, CLOCK_LEVELS> cc_total;
  std::array<int32_t, CLOCK_LEVELS> cc_best;
  std::array<int32_t, JUMP_SIZES> in_a_row_best;  // index 0 is jump size 1
  std::array<int32_t, COMBO_LEVELS> combo_ratings;
  int32_t total_jumps;
  char best_replays[BEST_REPLAY_SLOTS][BEST_REPLAY_NAME_SIZE];  // slot k: table k's best replay
  int32_t stars;
  int32_t rejump;
  char character_name[64];
  int32_t start_floor;
  int32_t music_volume;
  int32_t sound_volume;
  char created[16];
  char updated[16];
};

using profile_ptr = std::unique_ptr<profile>;

// The profile in use, and the folder its replays go to ("profiles/<name>/replays/").
extern profile_ptr current_profile;
extern std::string replays_dir;

// The profile list: slot 0 "CREATE NEW PROFILE", then every folder of profiles/ that holds its
// profile file, in directory order.
inline constexpr const char *PROFILE_LIST_CREATE = "CREATE NEW PROFILE";
extern std::vector<std::string> profile_list;
int profile_list_rebuild();  // returns the number of slots

void profile_encode(const profile &p, uint8_t out[PROFILE_SIZE]);
void profile_decode(profile &p, const uint8_t in[PROFILE_SIZE]);

// Digest of the 1360 stored bytes with the check field counted as zero; every word and its
// position enter it.
uint32_t profile_check(const uint8_t record[PROFILE_SIZE]);
uint32_t profile_check(const profile &p);

// Paths of a profile's files, relative to the working directory.
std::string profile_folder(const char *name);     // "profiles/<name>"
std::string profile_file_path(const char *name);  // "profiles/<name>/<name>.skp"
std::string profile_stats_path(const char *name);  // "profiles/<name>/<name>_stats.txt"
std::string profile_replays_path(const char *name);  // "profiles/<name>/replays"

// Letters and digits stay, every other character becomes "_".
std::string sanitize_name(const std::string &name);

// A profile name taken from a file name given on the command line: the file name without folder
// and extension, accepted only if it is 1-30 letters, digits and "_" (what a typed name becomes),
// since it turns into a path. False otherwise.
bool profile_name_from_file(const char *file, std::string &name);

// A file named on the command line that is not a replay: true, with the profile name, when the
// name passes profile_name_from_file and that profile loads (the copy is released at once and
// the live key bindings are left alone).
bool command_line_profile(const char *file, std::string &name);

// Today's local date as "%d-%s%d-%s%d" (2009-03-07).
std::string profile_date_today();
std::string profile_date_text(int year, int month, int day);

// Loads the profile of that name. Null if the file cannot be opened, is shorter than the record
// or fails its check. Only an accepted profile replaces the live key bindings.
profile_ptr profile_load(const char *name, controls &live);

// Creates the folders as needed, stamps `updated` and the check, then replaces the profile file
// (record and live bindings) and the statistics text. 0, or -1 when a file could not be written.
int profile_save(profile &p, const controls &live);

// Why profile_create gave nothing.
enum class create_failure { none, name_taken, not_saved };

// True when a profile of that name exists, the case of the letters aside: names differing only
// in case would share a folder on some file systems and look alike in every list.
bool profile_name_taken(const char *name);

// A record with the default options, not saved; null for a name that cannot be a folder.
profile_ptr profile_new(const char *name);

// A new profile with the default options, saved with the default bindings, which then become the
// live ones. Null if a profile of that name exists (without regard to case) and overwrite is
// false, or if saving fails (logged); the live bindings are then left as they were.
profile_ptr profile_create(const char *name, bool overwrite, controls &live, create_failure *why = nullptr);

// Removes the profile file, the statistics text, the replays folder if empty, and the folder if
// it is then empty: saved replays keep the folder.
void profile_delete(const char *name);

// True when the name is the guest profile's, ignoring case.
bool profile_is_guest(const char *name);

// Called by apply_profile_settings once the live settings are set, so the menus and the
// character selection can follow the profile.
extern void (*profile_settings_hook)(const profile &p);

// Copies the profile's volumes, rejump and stars into the live settings, sets replays_dir and
// calls the hook.
void apply_profile_settings(const profile &p);
// What a save would store, but for the date of the save and the check: two equal snapshots mean
// the player changed nothing a save would keep.
std::vector<uint8_t> profile_snapshot(const profile &p, const controls &live);

// Before every save: the live volumes, rejump and stars go back into the profile.
void store_settings_into_profile(profile &p);

// The profile part of start-up: makes sure profiles/ exists, rebuilds the list, loads the last
// profile or falls back to "guest" (creating it if needed), records its name as the last profile
// and applies its settings. False after showing the failure message. bar_step, when given, draws
// a loading-bar step after the list's and the loading's log lines.
bool profile_startup(controls &live, void (*bar_step)() = nullptr);
