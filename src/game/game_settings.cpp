/*
 * Builds and tests rule settings, clamps out-of-range values to the ones the rules use, and
 * derives a finished game's score and results from its state.
 */
#include <algorithm>

#include "game/game_state.h"

game_settings classic_settings(int32_t rejump) {
  game_settings s;
  s.floor_shrink = 1;
  s.floor_size = 1;
  s.start_speed = 5;
  s.speed_increase = 1;
  s.gravity = 1;
  // rejump is passed through as given, and is_classic leaves it out.
  s.rejump = rejump;
  return s;
}

bool is_classic(const game_settings &s) {
  return s.floor_shrink == 1 && s.floor_size == 1 && s.start_speed == 5 && s.speed_increase == 1 &&
         s.gravity == 1;
}

// Clamping keeps a damaged value usable: floor_size 9 acts as 4 and -3 as 0, while
// settings_in_range still reports the value as out of range.
int32_t effective_floor_size(const game_settings &s) { return std::clamp(s.floor_size, 0, 4); }
int32_t effective_start_speed(const game_settings &s) { return std::clamp(s.start_speed, 0, 5); }
int32_t effective_gravity(const game_settings &s) { return std::clamp(s.gravity, 0, 2); }

bool settings_in_range(const game_settings &s) {
  return s.floor_size >= 0 && s.floor_size <= 4 && s.start_speed >= 0 && s.start_speed <= 5 &&
         s.gravity >= 0 && s.gravity <= 2;
}

int32_t game_score(const game_state &g) {
  // Unsigned arithmetic wraps instead of overflowing; floor 120 with 300 combo points gives 1500.
  return static_cast<int32_t>(10u * static_cast<uint32_t>(g.player.floor) +
                              static_cast<uint32_t>(g.player.combo_points));
}

game_results results_of_game(const game_state &g) {
  const player &p = g.player;
  game_results out;
  out.score = game_score(g);
  out.floor = p.floor;
  out.combo = p.best_combo;
  out.no_combo_floor = p.no_combo_floor;
  out.lost_combo = p.lost_combo;
  out.ccc = p.clock_floor;
  out.js = p.best_in_a_row;
  return out;
}
