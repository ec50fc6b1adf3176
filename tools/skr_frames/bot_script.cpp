// skr-bot-script: plays a live game with the simulation's look-ahead bot and prints its inputs
// as an input script for skr-record ("FLAGS COUNT" per line), so a long, lively replay can be
// made without a keyboard:
//
//   skr-bot-script [--idle-start] SEED [MAX_TICKS] > bot.txt
//   skr-record --seed SEED bot.txt game.skr
//   skr-frames game.skr frames/ --every 50
//
// MAX_TICKS ends the bot's part early; the character then stands still until the shaft swallows
// it. --idle-start first stands for 60 ticks, jumps straight up and stands again, so the idle
// and straight-jump pictures show too.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/bot.h"
#include "game/new_game.h"
#include "game/random.h"
#include "game/tick.h"

int main(int argc, char **argv) {
  const bool idle_start = argc > 1 && std::strcmp(argv[1], "--idle-start") == 0;
  if (idle_start) {
    argc--;
    argv++;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: skr-bot-script [--idle-start] SEED [MAX_TICKS]\n");
    return 2;
  }
  const long seed = std::strtol(argv[1], nullptr, 10);
  const long max_ticks = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 200000;
  if (seed < 0 || seed > GAME_RAND_MAX || max_ticks < 1) {
    std::fprintf(stderr, "skr-bot-script: seed 0..%d and a positive tick count\n", GAME_RAND_MAX);
    return 2;
  }
  // The same game skr-record plays: the classic rules with this seed.
  game_state g;
  new_game_setup setup;
  setup.from_replay = 1;
  setup.replay_settings = classic_settings(1);
  setup.replay_seed = static_cast<int32_t>(seed);
  new_game_rules(g, setup);
  g.recording = 1;
  start_play(g);
  uint8_t run_flags = 0;
  long run_length = 0;
  long tick = 0;
  for (; tick < max_ticks; tick++) {
    uint8_t flags = bot_input(g);
    if (idle_start && tick < 130) flags = tick == 60 ? ACT_JUMP : 0;
    if (flags == run_flags) {
      run_length++;
    } else {
      if (run_length > 0) std::printf("0x%02x %ld\n", run_flags, run_length);
      run_flags = flags;
      run_length = 1;
    }
    if (run_loop_iteration(g, flags, (tick + 1) % 10 == 0).death_timer_after_tick > 0) break;
  }
  if (run_length > 0) std::printf("0x%02x %ld\n", run_flags, run_length);
  std::fprintf(stderr, "%ld ticks, floor %d, score %d\n", tick + 1, g.player.floor, game_score(g));
  return 0;
}
