// The two random streams of a game. The game's generator builds the shaft and is reproduced by
// replays; effect_random drives everything cosmetic and must never feed back into the rules.
#pragma once

#include <cstdint>

// The game's generator: the classic portable 15-bit linear congruential generator with the
// srand/rand interface,
//     next = next * 1103515245 + 12345   (32-bit unsigned, wrapping)
//     rand = (next / 65536) % 32768      (0..32767)
// with next = 1 before the first game_srand, as the C library's rand starts. Stored replays
// hold only a seed, so this sequence must never change.
struct game_random {
  uint32_t next = 1;
};

inline constexpr int GAME_RAND_MAX = 32767;

void game_srand(game_random &r, uint32_t seed);
int game_rand(game_random &r);  // 0..GAME_RAND_MAX

// Cosmetic generator: the state is one double; returns 0..65534. Star particles, sound pitches,
// screen shake, background tiles and tips only.
int effect_random(double &state);
