// A 64-bit fingerprint of a game state, field by field (never the raw bytes of a struct, so
// padding cannot leak in). Two runs of the same game agree tick by tick; tests, benchmarks and
// tools compare runs with it.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Everything but the hooks. Without the cosmetic part (particles, effect_random, sound events,
// the check-mode end request) a viewed game and its replay check hash the same.
uint64_t game_state_hash(const game_state &g, bool include_cosmetic = true);
