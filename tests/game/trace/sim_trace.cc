// Plays one bot game and prints a fingerprint of every tick's state, so that builds of the
// simulation made with different optimisation levels or extended types can be compared. Built at
// -O0, -O2 and on the software type by tests/CMakeLists.txt (a .cc file, so the unit-test glob
// leaves it alone).
//   sim_trace <seed time> <max ticks>  ->  "<ticks> <fold of the per-tick hashes>"
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "game/tick.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  game_state g;
  g.options.stars = STARS_LOTS;
  new_game_setup setup;
  setup.now_seconds = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  new_game_rules(g, setup);
  start_play(g);
  const int max_ticks = std::atoi(argv[2]);
  uint64_t fold = 0;
  int ticks = 0;
  while (ticks < max_ticks) {
    run_loop_iteration(g, bot_input(g), ticks % 10 == 0);
    ++ticks;
    fold = fold * 1099511628211ull ^ game_state_hash(g);
    if (g.events.player_died) break;
  }
  std::printf("%d %016" PRIx64 "\n", ticks, fold);
  return 0;
}
