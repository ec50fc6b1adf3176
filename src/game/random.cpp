/*
 * Both random streams: a wrapping 32-bit linear congruential step for the game's generator, and a
 * double-state multiplier whose fraction gives the cosmetic value.
 */
#include "game/random.h"

#include "game/numbers.h"

using rules_math::ext;

void game_srand(game_random &r, uint32_t seed) { r.next = seed; }

int game_rand(game_random &r) {
  r.next = r.next * 1103515245u + 12345u;
  return static_cast<int>((r.next / 65536u) % 32768u);
}

int effect_random(double &state) {
  // Extended-precision intermediates, rounded to double whenever the state is stored.
  state = static_cast<double>(ext(state) * ext(1.4294484665));
  while (state > 65535) state = static_cast<double>(ext(state) - ext(65535.0));
  // Truncating the state toward zero leaves only its fraction.
  const ext whole = ext(static_cast<int>(state));
  return static_cast<int32_t>((ext(state) - whole) * ext(65535.0));
}
