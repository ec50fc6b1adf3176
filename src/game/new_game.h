// The rules part of preparing a game: resetting the state, choosing settings and seed, seeding
// the generators, building the first rows and placing the player. What belongs to other
// subsystems (log, replay records, start floor, character, profile, joystick) the caller does
// between the two steps below.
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

// A new game in two steps, so that the shell does its own chores between them (a recording's
// record once the seed is known, the character once the map is built) without the rules
// calling back into it.
//
// Step one: resets every per-game field of g (the generator, options and hooks stay), then fixes
// who drives the game (recording or not), its settings and its seed.
void new_game_settings(game_state &g, const new_game_setup &setup);
// Step two: seeds the generator with g.seed, builds the first rows and places the player; a
// shown game (not a check) also starts with no particles.
void new_game_map(game_state &g);
// Both steps, for a game with no chores between them (the check, the tools, the ghost).
void new_game_rules(game_state &g, const new_game_setup &setup);

// The rules building blocks new_game_rules uses.
// Clears the map and generates the first 30 rows (rows 0..29 at indices 2..31).
void build_starting_map(game_state &g);
// The player's start values: standing on the ground floor at x 200, y 431.
void reset_player(struct player &p);
