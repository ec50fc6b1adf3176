// The replay viewer's moves back through the real keyboard: a bot's game named on the command
// line is watched, rewound with Left held, skipped back with Down, stepped with `,` and `.` in the
// Space pause, and watched on to its end, where the game's state (its log says) is the state a
// straight playback ends in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "replay/play_session.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The last tick a log line of the form "<prefix><tick>" names, or -1.
long long last_tick(const GameFolder &folder, const std::string &prefix) {
  const std::string log = folder.read("log.txt");
  const std::size_t at = log.rfind(prefix);
  return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + prefix.size());
}

TEST(ViewerWindow, RewindSkipBackAndStepsInThePauseEndAsAStraightPlayback) {
  for (const char *k : {"space", "Left", "Right", "Down", "comma", "period"}) hold(k, false);
  GameFolder folder;

  // A bot's classic game of a few minutes, saved where the game is started.
  int64_t played = 0;
  recorded_game g = record_live_game(
      2024, classic_settings(1), "Bot",
      [&](const game_state &gs, uint8_t &flags) {
        if (played++ >= 8000) return false;
        flags = bot_input(gs);
        return true;
      },
      30000);
  ASSERT_TRUE(g.ended);
  ASSERT_GT(g.rec->floor, 230) << "the bot climbs past two hundred floors";
  ASSERT_EQ(save_replay(folder.path + "/", "bot.skr", *g.rec, g.rec->entry_count, true), 0);

  // Its straight playback: where it ends and in which state.
  play_session straight(play_mode::viewing);
  new_game_setup setup;
  replay_playback_setup(*g.rec, setup);
  new_game_rules(*straight.game, setup);
  straight.start(g.rec.get());
  while (!straight.step(0).over) {}
  char end_line[96];
  std::snprintf(end_line, sizeof end_line, "  replay ended at tick %lld, state %016llx\n",
                static_cast<long long>(straight.ticks),
                static_cast<unsigned long long>(game_state_hash(*straight.game, false)));

  GameWindow game(folder, {folder.file("bot.skr")});
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  ASSERT_TRUE(wait_until(logged(" play started\n"), 60)) << folder.read("log.txt");

  // Up tapped twice: skipped ahead to floor 200; a moment of play, then Left held for a second:
  // up to four ticks back per timer tick.
  for (int i = 0; i < 2; i++) {
    game.press("Up", 0.1);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  ASSERT_EQ(count_in_log(folder, "  replay ended"), 0) << "the replay ended while skipping ahead";
  hold("Left", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  hold("Left", false);
  ASSERT_TRUE(wait_until(logged("  replay rewound to tick "), 5)) << folder.read("log.txt");
  const long long rewound = last_tick(folder, "  replay rewound to tick ");
  EXPECT_GT(rewound, 0);

  // Down tapped: back to the start of the hundred; tapped again: a hundred further.
  game.press("Down", 0.1);
  ASSERT_TRUE(wait_until(logged("  replay skipped back to tick "), 5)) << folder.read("log.txt");
  const long long first_skip = last_tick(folder, "  replay skipped back to tick ");
  EXPECT_LT(first_skip, rewound);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  game.press("Down", 0.1);
  ASSERT_TRUE(wait_until(logged("  replay skipped back to tick ", 2), 5)) << folder.read("log.txt");
  EXPECT_LT(last_tick(folder, "  replay skipped back to tick "), first_skip);

  // The pause: two ticks back and one forward, each drawn; Space goes on.
  game.press("space", 0.1);
  ASSERT_TRUE(wait_until(logged("  replay paused\n"), 5)) << folder.read("log.txt");
  std::vector<long long> steps;
  for (const char *key : {"comma", "comma", "period"}) {
    const int before = count_in_log(folder, "  replay stepped to tick ");
    game.press(key, 0.1);
    ASSERT_TRUE(wait_until(logged("  replay stepped to tick ", before + 1), 5)) << key << "\n" << folder.read("log.txt");
    steps.push_back(last_tick(folder, "  replay stepped to tick "));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(steps[1], steps[0] - 1);
  EXPECT_EQ(steps[2], steps[0]);
  game.press("space", 0.1);
  ASSERT_TRUE(wait_until(logged("  replay unpaused\n"), 5)) << folder.read("log.txt");

  // On to the end, fast: the same final state as the straight playback.
  hold("Right", true);
  const bool ended = wait_until(logged("  replay ended after death\n"), 120);
  hold("Right", false);
  ASSERT_TRUE(ended) << folder.read("log.txt");
  ASSERT_TRUE(wait_until(logged("  replay ended at tick "), 5));
  EXPECT_EQ(count_in_log(folder, end_line), 1) << "expected: " << end_line << folder.read("log.txt");
}

}  // namespace
