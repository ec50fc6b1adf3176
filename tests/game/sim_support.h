// Small helpers shared by the simulation tests.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_state.h"

// A new classic game (rejump on), set up for play, with the given seed time.
game_state started_game(uint32_t now_seconds = 1000, int32_t check_mode = 1,
                        game_settings custom = {}, bool custom_game = false);

// Puts a floor into map row i covering cells left..right, with the given row counter.
void put_floor(floor_map &map, int i, int left, int right, int32_t counter);
// Makes every row of the map empty (counters kept).
void clear_rows(floor_map &map);

// Plays the bot for at most max_ticks loop iterations, stopping after the tick of death.
// Returns the inputs used; hashes (if given) receives the state hash after every tick.
std::vector<uint8_t> play_bot(game_state &g, int max_ticks, std::vector<uint64_t> *hashes = nullptr,
                              bool include_cosmetic = true);
