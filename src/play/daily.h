// The daily climb: one shaft for every player on a UTC day, and the day's best replay found in
// the profile's replays/daily/ folder to race as a ghost. The folder takes files from friends, so
// everything in it is a stranger's: each file is read with a cap, and only a replay of the day's
// seed under the classic rules that re-simulates to its claimed results is chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/day_seed.h"
#include "replay/replay.h"

inline constexpr const char *DAILY_FOLDER = "daily/";

// The profile's own daily replay of the day: "daily_YYYYMMDD_NAME.skr" (NAME as the profile has
// it, shortened so that the whole name fits a best replay's 31 characters).
std::string daily_file_name(const char *profile_name, int64_t unix_seconds);

// A daily file larger than any replay the game can write is not read past this.
inline constexpr std::size_t DAILY_FILE_LIMIT = REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * std::size_t(REPLAY_CAPACITY);
// At most this many entries of the folder are looked at (the first the folder lists); the rest
// are passed over unread, with one log line that counts them.
inline constexpr std::size_t DAILY_FOLDER_LIMIT = 500;

// A replay read from the folder: a regular file (not a link, not a folder), at most
// DAILY_FILE_LIMIT bytes, with a valid checksum. Nothing otherwise; `why` then says why.
replay_ptr read_daily_file(const std::string &path, std::string &why);

struct passed_over_file {
  std::string file;    // the name inside the folder
  std::string reason;  // why it is not the ghost
};

struct daily_choice {
  replay_ptr ghost;        // the chosen replay, ready to play from its start; empty: none
  std::string file;        // its name inside the folder
  int32_t score = -1;      // its (verified) score; -1 without a ghost
  std::vector<passed_over_file> passed_over;  // every other entry looked at, in name order
  int32_t verified = 0;    // replays re-simulated to choose
};

// Looks through `folder` (ending in "/") for the ghost of the day with this seed. Candidates are
// verified in order of claimed score, highest first (ties by name), and the first that matches
// wins: a lower one could never beat it. Writes one log line per file passed over.
daily_choice choose_daily_ghost(const std::string &folder, int32_t seed);

// One daily climb, from the menu item to the last "Od nowa": the day is fixed when it starts.
struct daily_climb {
  int64_t day_seconds = 0;  // a moment of the day (the start)
  int32_t seed = 0;
  std::string folder;       // the profile's replays/daily/ folder
  std::string own_file;     // the profile's file of the day
  // The ghost of the current climb (also when the option hides it): its name and score.
  bool had_ghost = false;
  std::string ghost_name;
  int32_t ghost_score = 0;
  // The option showed it: the climb raced the ghost. A hidden ghost beat nobody and lost to
  // nobody, so the panel names no race.
  bool ghost_raced = true;
  // After a climb: the day's best as the panel shows it, and whether the replay was kept.
  int32_t day_best = 0;
  bool kept = false;
};

daily_climb start_daily_climb(int64_t unix_seconds, const std::string &replays_dir, const char *profile_name);

// After a played-out climb: keeps the replay (saved_entries entries of rec, its results already
// in the header) as the profile's file of the day when its score beats that file's, and sets
// day_best. False only when a better replay could not be written.
bool keep_daily_replay(daily_climb &d, replay &rec, int32_t saved_entries);

// The panel's line for a finished daily climb of this score.
std::string daily_panel_line(const daily_climb &d, int32_t score);

// The ghost option ("Duch: TAK/NIE"), a small text file beside the settings file: "ghost=1" or
// "ghost=0". A missing or damaged file means shown.
inline constexpr const char *GHOST_OPTION_FILE = "ghost.cfg";
bool read_ghost_option(const std::string &path);
bool write_ghost_option(const std::string &path, bool shown);
