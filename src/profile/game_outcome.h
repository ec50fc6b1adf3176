// What a finished game hands to the profile and the high-score tables. The game-over sequence
// fills it from the game state; the profile side never looks at the simulation itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "profile/hiscore.h"
#include "profile/profile.h"

struct game_outcome {
  bool live = false;          // played by the player (recorded), not a replay being shown
  bool custom_rules = false;  // custom mode instead of the standard rules
  bool quit = false;          // left through the pause menu
  int32_t seconds_played = 0; // whole seconds between the start and the end of play

  game_results results;            // score, floor, combo, ...; ccc by clock level, js by jump size
  int32_t combos_done = 0;         // combos of the game
  int32_t combo_floors_total = 0;  // sum of their lengths
};

// The fifteen values the high-score tables rank, in table order.
hiscore_values hiscore_values_of(const game_outcome &r);

// File name of a best replay for a slot (0-14, table order). It fits its 32-byte slot with the
// terminator by shortening only the profile name, so ".skr" and the category stay whole and every
// slot names a different file. Empty for a slot outside 0-14 (or a value too long to fit).
std::string best_replay_file_name(int slot, const char *profile_name, int32_t value);

// A personal best the game raised: the caller saves the game's replay under new_name, then
// deletes the old replay file (if the slot named one), and marks the category as a new record.
struct best_replay_update {
  int slot;  // table order, 0-14
  std::string old_name;
  std::string new_name;
};

// The end-of-game statistics and personal bests of a profile. Adds the play time of a live game;
// a live game not quit counts as a custom game or as a standard game with its totals and raised
// bests. The returned updates (standard games only) come in the order the replays are saved:
// floor, combo, score, no-combo floor, lost combo, clock levels 1-5, jump sizes 1-5; their slots
// in the profile already hold the new names.
std::vector<best_replay_update> profile_record_game(profile &p, const game_outcome &r);

// Names the file of a best-replay slot (0-14), cut to the slot's size.
void set_best_replay_name(profile &p, int slot, const std::string &name);

// A guest asks for initials only when an eligible game placed somewhere.
bool hiscore_needs_initials(const profile &p, bool eligible, int places_total);

// The name a game enters the tables under: the initials typed for the guest, else the profile
// name.
std::string hiscore_entry_name(const profile &p, const std::string &initials);

// A game left through the pause menu counts when it is left.
inline void profile_count_quit(profile &p) { p.games_quit++; }
// Every jump of the character, in any game (also while a replay is shown).
inline void profile_count_jump(profile &p) { p.total_jumps++; }
// A combo rewarded in a live standard game, at its level 0-9; other levels are ignored.
inline void profile_count_combo(profile &p, int level) {
  if (level >= 0 && level < COMBO_LEVELS) p.combo_ratings[level]++;
}
// A tick's tallies: its jumps, and its combo ratings when the game counts them (a daily climb
// counts as a custom-rules game: its jumps only).
inline void profile_count_tallies(profile &p, const tick_events &ev, bool ratings) {
  for (int32_t i = 0; i < ev.jumps; i++) profile_count_jump(p);
  if (ratings)
    for (int32_t i = 0; i < ev.rating_count; i++) profile_count_combo(p, ev.rating_levels[std::size_t(i)]);
}
