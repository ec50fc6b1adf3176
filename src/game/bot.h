// A simple deterministic player for tests, benchmarks and tools: a pure function from the game
// state to this tick's input byte. It climbs by looking ahead: it tries a few ways of steering
// on a copy of the state (in the replay-check mode, so nothing cosmetic is touched) and picks
// the one that lands highest, preferring jumps of two floors or more, which build combos.
#pragma once

#include <cstdint>

#include "game/game_state.h"

uint8_t bot_input(const game_state &g);
