// What a finished game leaves behind: its results in the replay, the profile's statistics and
// personal bests, the best replays and "last_game.skr", and the texts the game-over screen
// chooses from them. The screens of the sequence are drawn elsewhere; this part writes files and
// records only, so it can be tested without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/controls.h"
#include "game/game_state.h"
#include "profile/game_outcome.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "replay/replay.h"

// One flag per result category in the high-score tables' order: a best replay of that category
// was saved by the last game. Cleared by every new game.
extern std::array<int32_t, HISCORE_TABLE_COUNT> new_record_flags;
void clear_new_record_flags();

// How a game ended, as the play loop knows it.
struct finished_game {
  const game_state *game = nullptr;
  replay *rec = nullptr;      // the recording of a live game; none otherwise
  int32_t replay_index = 0;   // the recorder's position: the saved stream is index + 2 entries
  bool recording = false;     // a live game (not a replay being shown)
  bool custom_game = false;
  bool quit = false;          // left through the Escape pause
  int64_t start_time = 0;     // calendar seconds, moved later by every pause and screenshot
  int64_t end_time = 0;       // 0 when the game never noted its end
};

// The statistics the profile takes from a game.
game_outcome outcome_of_game(const finished_game &f);

struct game_records {
  std::vector<best_replay_update> bests;  // in the order their files were written
  bool last_game_failed = false;          // tell the player: "Failed to save replay." / "(last_game.skr)"
  bool profile_failed = false;            // tell the player: "Failed to save profile."
};

// The records of a finished game, in this order: the play time of a live game; for a live game
// that was not quit, the results into the replay header, the profile's statistics, the replays
// folder, one best replay per raised personal best (standard rules only; the old best's file is
// deleted once the new one is written, and kept, with its name in the slot, when it cannot be)
// and "last_game.skr"; then the live options go into the profile and it is saved, also
// after a quit or a shown replay. temp_checksum becomes the checksum of the saved last game, 0
// when it could not be written, and stays as it was when the written file does not load back.
game_records record_finished_game(const finished_game &f, profile &p, const controls &live,
                                  const std::string &replays_dir, uint32_t &temp_checksum);

// A name kept in a profile's best-replay slot names a file inside the replays folder only if it
// is one plain file name; anything else (a path, "..", nothing) is left alone.
bool is_plain_file_name(const std::string &name);

// The message band of the game-over screen. tip is the tip number drawn for this game (any
// value; taken modulo the number of tips). Empty: no band.
struct band_choice_input {
  bool recording = false;
  bool custom_game = false;
  bool guest = false;
  int32_t places_total = 0;  // high-score places of the game (0 for a shown replay)
  std::array<int32_t, HISCORE_TABLE_COUNT> record_flags{};
  hiscore_values values{};
  int32_t tip = 0;
};
std::string game_over_band_text(const band_choice_input &in);

inline constexpr int TIP_COUNT = 40;
extern const std::array<const char *, TIP_COUNT> GAME_OVER_TIPS;
