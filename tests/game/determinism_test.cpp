// The same settings, seed and inputs give the same game, tick by tick, in every build.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "game/bot.h"
#include "game/new_game.h"
#include "game/sim_support.h"
#include "game/state_hash.h"
#include "game/tick.h"
#include "support/game_run.h"

namespace {

constexpr uint32_t SEED_TIME = 1700000000u;
constexpr int MAX_TICKS = 20000;

// What sim_trace prints for the same game, computed in this build.
std::string trace_here() {
  game_state g;
  g.options.stars = STARS_LOTS;
  new_game_setup setup;
  setup.now_seconds = SEED_TIME;
  new_game_rules(g, setup);
  start_play(g);
  uint64_t fold = 0;
  int ticks = 0;
  while (ticks < MAX_TICKS) {
    run_loop_iteration(g, bot_input(g), ticks % 10 == 0);
    ++ticks;
    fold = fold * 1099511628211ull ^ game_state_hash(g);
    if (g.events.player_died) break;
  }
  char line[64];
  std::snprintf(line, sizeof line, "%d %016" PRIx64 "\n", ticks, fold);
  return line;
}

}  // namespace

TEST(Determinism, TwoRunsOfABotGameMatchTickByTick) {
  game_state a = started_game(SEED_TIME, 0);
  game_state b = started_game(SEED_TIME, 0);
  std::vector<uint64_t> ha, hb;
  play_bot(a, MAX_TICKS, &ha);
  play_bot(b, MAX_TICKS, &hb);
  EXPECT_EQ(ha, hb);
  // The input must be worth comparing: a long climb with combos and several speed-ups.
  EXPECT_GT(ha.size(), 5000u);
  EXPECT_GE(a.speed_ups, 3);
  EXPECT_GE(a.combos_done, 3);
  EXPECT_GT(a.player.floor, 300);
}

TEST(Determinism, ReplayCheckModeGivesTheSameGame) {
  // Live with stars, then the same inputs with no particles and no sound: the rules part of
  // the state agrees at every tick, and the check run has no cosmetic output at all.
  game_state live = started_game(SEED_TIME + 7, 0);
  std::vector<uint64_t> live_hashes;
  std::vector<uint8_t> inputs;
  int live_sounds = 0, live_particle_ticks = 0;
  for (int t = 0; t < MAX_TICKS; ++t) {
    inputs.push_back(bot_input(live));
    run_loop_iteration(live, inputs.back(), t % 10 == 0);
    live_hashes.push_back(game_state_hash(live, false));
    live_sounds += live.events.sound_count;
    for (const particle &p : live.particles)
      if (p.life != 0) {
        ++live_particle_ticks;
        break;
      }
    if (live.events.player_died) break;
  }
  EXPECT_GT(live_sounds, 100);
  EXPECT_GT(live_particle_ticks, 100);

  game_state check = started_game(SEED_TIME + 7, 1);
  for (size_t t = 0; t < inputs.size(); ++t) {
    run_loop_iteration(check, inputs[t], t % 10 == 0);
    ASSERT_EQ(game_state_hash(check, false), live_hashes[t]) << "tick " << t;
    ASSERT_EQ(check.events.sound_count, 0);
    for (const particle &p : check.particles) ASSERT_EQ(p.life, 0);
  }
  EXPECT_EQ(check.events.end_game_request, 1);
  EXPECT_EQ(live.events.end_game_request, 0);
  EXPECT_EQ(live.events.player_died, 1);
}

TEST(Determinism, ReplayHookSuppliesTheInput) {
  game_state live = started_game(SEED_TIME + 3, 1);
  std::vector<uint64_t> hashes;
  const std::vector<uint8_t> inputs = play_bot(live, 3000, &hashes, false);

  struct feed {
    const std::vector<uint8_t> *inputs;
    size_t next = 0;
  } f{&inputs};
  game_state replayed = started_game(SEED_TIME + 3, 1);
  replayed.hooks.user = &f;
  replayed.hooks.input_step = [](void *user, const game_state &, uint8_t *flags) {
    feed *fd = static_cast<feed *>(user);
    *flags = (*fd->inputs)[fd->next++];
  };
  for (size_t t = 0; t < inputs.size(); ++t) {
    run_loop_iteration(replayed, 0xff, t % 10 == 0);  // the live byte is replaced
    ASSERT_EQ(game_state_hash(replayed, false) ^ replayed.input_flags,
              hashes[t] ^ inputs[t]) << "tick " << t;
  }
}

// Also the software extended type against this build's (the hardware's on x86-64).
TEST(Determinism, OptimisationLevelsAndExtendedTypesAgree) {
  const std::string expected = trace_here();
  for (const char *build : {"sim_trace_O0", "sim_trace_O2", "sim_trace_soft"}) {
    const RunResult r = run_program(std::string(SKYHOP_SIM_TRACE_DIR) + "/" + build,
                                    {std::to_string(SEED_TIME), std::to_string(MAX_TICKS)}, ".",
                                    {}, 300);
    EXPECT_EQ(r.exit_code, 0) << build << r.err;
    EXPECT_EQ(r.out, expected) << build;
  }
}
