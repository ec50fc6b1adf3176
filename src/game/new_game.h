// The rules part of preparing a game: resetting the state, choosing settings and seed, seeding
// the generators, building the first rows and placing the player. The parts that belong to
// other subsystems (log, replay records, start floor, character, profile, joystick) plug in
// through new_game_hooks; a null hook is skipped.
#pragma once

#include <cstdint>

#include "game/game_state.h"

struct new_game_setup {
  // A replay record drives the game (viewing or checking): settings (all six) and seed come
  // from it.
  int32_t from_replay = 0;
  game_settings replay_settings{};
  int32_t replay_seed = 0;

  // A new game: custom_game chooses custom_settings (the first five) over the classic rules;
  // rejump is the player's option; now_seconds seeds the choice of the game's seed.
  int32_t custom_game = 0;
  game_settings custom_settings{};
  int32_t rejump = 1;
  uint32_t now_seconds = 0;
  // A new game on a seed chosen beforehand (the daily climb's); taken modulo 32768 so it stays
  // one the clock could have given. Negative: the seed is drawn from now_seconds.
  int32_t chosen_seed = -1;
};

struct new_game_hooks {
  void *user = nullptr;
  // A line for the game's log.
  void (*log)(void *user, const char *line) = nullptr;
  // Reset the replay entry index and the play screen's per-game display values.
  void (*reset_display)(void *user) = nullptr;
  // Clamp the start-floor choice to the profile's unlocked maximum (skipped in check mode).
  void (*clamp_start_floor)(void *user) = nullptr;
  // Release the previous replay-check record and create a new one; false if impossible.
  bool (*create_check_record)(void *user) = nullptr;
  // Called once settings, rejump, seed, recording and custom_game are fixed. Viewing: reset the
  // replay viewer's display values. Recording: create the new replay record and store the
  // profile name, the five settings and the seed in it. False if that is impossible.
  bool (*replay_setup)(void *user, const game_state &game) = nullptr;
  // Reset the per-game markers of new best replays.
  void (*reset_best_markers)(void *user) = nullptr;
  // Load the selected character (logging its own lines); false if its definition fails.
  bool (*load_character)(void *user) = nullptr;
  // Last step: set the joystick flag of the player's controls when a joystick is installed.
  void (*set_joystick_flag)(void *user) = nullptr;
};

// Resets every per-game field of g (the generator, options and hooks stay), then runs the
// steps of a new game in order. Returns false when a hook fails; g.options.check_mode decides
// whether particles are freed and the character is loaded.
bool new_game_rules(game_state &g, const new_game_setup &setup, const new_game_hooks &hooks = {});

// The rules building blocks new_game_rules uses.
// Clears the map and generates the first 30 rows (rows 0..29 at indices 2..31).
void build_starting_map(game_state &g);
// The player's start values: standing on the ground floor at x 200, y 431.
void reset_player(struct player &p);
