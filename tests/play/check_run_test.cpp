// Recorded games checked headless: what a live game claims, the check reproduces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "check/check_run.h"
#include "game/bot.h"
#include "game/game_state.h"
#include "replay/replay_game.h"
#include "replay/replay_recorder.h"

namespace {

// Runs of random steering and jumping: enough to climb, combo, lose combos and die.
std::vector<input_run> random_script(uint32_t seed) {
  // Each run holds one of eight flag values for 5 to 44 ticks. 0x12 and 0x11 appear twice among
  // the choices, so they are drawn twice as often. The 400 runs last between 2000 and 17600 ticks.
  std::mt19937 random(seed);
  const uint8_t choices[] = {0x10, 0x11, 0x12, 0x01, 0x02, 0x00, 0x12, 0x11};
  std::vector<input_run> script;
  for (int i = 0; i < 400; i++) script.push_back({choices[random() % 8], int64_t(5 + random() % 40)});
  return script;
}

// The replay as a file would give it back: saved bytes, loaded again.
replay_ptr through_file(replay &r) {
  // The checksum is computed before the bytes are built, so the loaded copy carries a matching
  // one. The callers check the returned pointer because loading can fail.
  r.checksum = replay_checksum(r);
  const std::vector<uint8_t> bytes = replay_to_bytes(r);
  return replay_ptr(replay_from_bytes(bytes.data(), bytes.size()));
}

TEST(CheckRun, RecordedGamesMatchTheirClaims) {
  int ended = 0, with_combo = 0, with_lost_combo = 0, early_deaths = 0, with_runs = 0, custom = 0;
  for (uint32_t s = 0; s < 200; s++) {
    // Every third seed uses classic_settings(0). Seeds where s % 4 == 1 switch to a hand-built
    // setting instead, which is 50 of the 200 seeds and covers the custom check below.
    game_settings settings = classic_settings(s % 3 != 0);
    if (s % 4 == 1) settings = {0, int32_t(s % 5), int32_t(s % 6), 1, int32_t(s % 3), 1}, custom++;
    // Multiplying by 77 spreads the seeds out, and % 32768 keeps each one between 0 and 32767.
    recorded_game game = record_scripted_game(int32_t(s * 77 % 32768), settings, "Bot", random_script(s), 3000);
    // Games that did not end are skipped, so only ended games are checked and counted.
    if (!game.ended) continue;
    ended++;
    replay_ptr loaded = through_file(*game.rec);
    ASSERT_TRUE(loaded) << s;
    check_record record;
    const check_run_stats stats = play_replay_check(*loaded, record);
    ASSERT_TRUE(stats.died) << s;
    // The playback runs two ticks behind the live game, and stops at the tick of death rather
    // than 100 ticks after it.
    EXPECT_LE(stats.ticks, game.ticks) << s;
    EXPECT_EQ(count_mismatches(claimed_results(*loaded), record.actual), 0) << "game " << s;
    with_combo += loaded->combo > 0;
    with_lost_combo += loaded->lost_combo > 0;
    early_deaths += game.ticks < 500;
    with_runs += !record.sequences.empty();
    // The combo list is empty exactly when the claimed combo is 0.
    EXPECT_EQ(int(record.combos.empty()), int(loaded->combo == 0)) << s;
  }
  // The scripts must keep exercising what they are here for.
  EXPECT_GE(ended, 150);
  EXPECT_GE(with_combo, 6);
  EXPECT_GE(with_lost_combo, 3);
  EXPECT_GE(early_deaths, 20);
  EXPECT_GE(with_runs, 150);
  EXPECT_GE(custom, 40);
}

// With rejump off a jump held from the first tick waits for its release; the two ticks playback
// runs behind must not release it.
TEST(CheckRun, JumpHeldFromTheFirstTickWithRejumpOff) {
  // Three first inputs with 20 seeds each give up to 60 games, and at least 40 of them must end.
  int checked = 0;
  for (uint8_t first : {uint8_t(0x10), uint8_t(0x12), uint8_t(0x11)}) {
    for (uint32_t s = 0; s < 20; s++) {
      std::vector<input_run> script = random_script(s + 1000);
      // A run of 3 + s ticks holding the chosen input goes in front of the script, so the game
      // begins with that input already held.
      script.insert(script.begin(), {first, int64_t(3 + s)});
      recorded_game game = record_scripted_game(int32_t(s * 999), classic_settings(0), "", script, 3000);
      if (!game.ended) continue;
      checked++;
      replay_ptr loaded = through_file(*game.rec);
      check_record record;
      play_replay_check(*loaded, record);
      EXPECT_EQ(count_mismatches(claimed_results(*loaded), record.actual), 0) << int(first) << " " << s;
    }
  }
  EXPECT_GE(checked, 40);
}

TEST(CheckRun, PlaybackIgnoresInputLeftFromBeforeTheGame) {
  struct case_t {
    int32_t rejump;
    std::vector<replay_entry> stream;
    std::vector<uint8_t> shown;  // the first four ticks
  };
  // Each case gives the flags shown on the first four ticks. With rejump 1 the leftover 0x03 is
  // cleared until 0x12 arrives on tick 2. With rejump 0 the first case shows 0x10 on ticks 0 and
  // 1. Giving the first entry a value of 1 instead of 0 moves 0x12 to tick 3.
  const case_t cases[] = {
      {1, {{0, 0}, {0x12, 5}, {0x80, 0}}, {0, 0, 0x12, 0x12}},
      {0, {{0, 0}, {0x12, 5}, {0x80, 0}}, {0x10, 0x10, 0x12, 0x12}},
      {0, {{0, 1}, {0x12, 5}, {0x80, 0}}, {0, 0, 0, 0x12}},
      {0, {{0, 0}, {0x02, 5}, {0x80, 0}}, {0, 0, 0x02, 0x02}},
  };
  for (const auto &c : cases) {
    replay_ptr r(replay_create(int32_t(c.stream.size())));
    for (std::size_t i = 0; i < c.stream.size(); i++) r->entries[i] = c.stream[i];
    replay_driver driver{r.get(), false, 0};
    game_state g;
    g.settings.rejump = c.rejump;
    std::vector<uint8_t> shown;
    for (int t = 0; t < 4; t++) {
      uint8_t flags = 0x03;  // what the menu left behind
      replay_input_step(&driver, g, &flags);
      shown.push_back(flags);
    }
    EXPECT_EQ(shown, c.shown) << c.rejump;
  }
}

// played is captured by reference, so it counts across calls. The callback supplies bot_input for
// the first bot_ticks calls and returns false from the next call on.
recorded_game bot_game(int32_t seed, const game_settings &settings, int64_t bot_ticks) {
  int64_t played = 0;
  return record_live_game(
      seed, settings, "Bot",
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
}

// Games of a player who climbs for minutes: every speed-up, combos, combos lost at death, long
// runs of equal jumps, and (with wide floors and no speed-ups) a ten-minute game.
TEST(CheckRun, LongGamesMatchTheirClaims) {
  struct case_t {
    int32_t seed;
    game_settings settings;
    int64_t bot_ticks;
  };
  const case_t cases[] = {
      {1, classic_settings(1), 100000},
      {500, classic_settings(1), 100000},
      {1234, classic_settings(0), 100000},
      {77, {0, 0, 5, 0, 1, 1}, 29800},
  };
  int all_speed_ups = 0, lost_combos = 0, long_runs = 0;
  for (const auto &c : cases) {
    recorded_game game = bot_game(c.seed, c.settings, c.bot_ticks);
    ASSERT_TRUE(game.ended) << c.seed;
    replay_ptr loaded = through_file(*game.rec);
    check_record record;
    const check_run_stats stats = play_replay_check(*loaded, record);
    EXPECT_TRUE(stats.died);
    EXPECT_EQ(count_mismatches(claimed_results(*loaded), record.actual), 0) << c.seed;
    EXPECT_GT(loaded->combo, 0) << c.seed;
    EXPECT_FALSE(record.combos.empty()) << c.seed;
    // ccc[4] above zero is the condition this test counts for reaching the last speed-up.
    all_speed_ups += loaded->ccc[4] > 0;
    lost_combos += loaded->lost_combo > 0;
    // A game counts as having a long run when its largest js value is at least 5.
    long_runs += *std::max_element(std::begin(loaded->js), std::end(loaded->js)) >= 5;
    // Only the case with 29800 bot ticks has to play past that many ticks.
    if (c.bot_ticks == 29800) {
      EXPECT_GT(stats.ticks, 29800);
    }
  }
  EXPECT_GE(all_speed_ups, 2);
  EXPECT_GE(lost_combos, 1);
  EXPECT_GE(long_runs, 1);
}

TEST(CheckRun, ReportIsTheSameEveryTime) {
  recorded_game game = record_scripted_game(4321, classic_settings(1), "Ola", random_script(4), 3000);
  ASSERT_TRUE(game.ended);
  const report_options all{true, true, true, true, false};
  // Each report comes from its own load of the same game, so equal text shows that checking does
  // not depend on leftover state.
  const std::string first = check_replay(*through_file(*game.rec), all);
  EXPECT_EQ(check_replay(*through_file(*game.rec), all), first);
  EXPECT_EQ(first.find("<result>"), std::string::npos) << "a finished game's full report has no result line";
}

TEST(CheckRun, ClaimsTheGameDidNotMakeAreMismatches) {
  recorded_game game = record_scripted_game(99, classic_settings(1), "Ola", random_script(248), 3000);
  ASSERT_TRUE(game.ended);
  struct case_t {
    const char *what;
    void (*edit)(replay &);
  };
  // Each edit changes one claim or one rule after loading. Gravity cycles through 0, 1 and 2, so
  // it always takes a value that differs from the recorded one.
  const case_t cases[] = {
      {"score", [](replay &r) { r.score += 10; }},
      {"a clock level never reached", [](replay &r) { r.ccc[4] = 3; }},
      {"rules of another version", [](replay &r) { r.gravity = (r.gravity + 1) % 3; }},
      {"another shaft", [](replay &r) { r.seed ^= 1; }},
  };
  for (const auto &c : cases) {
    // Each case starts from a fresh copy, so edits never build up from one case to the next.
    replay_ptr copy = through_file(*game.rec);
    c.edit(*copy);
    replay_ptr edited = through_file(*copy);  // a forger can compute the checksum too
    ASSERT_TRUE(edited) << c.what;
    EXPECT_EQ(check_replay(*edited, {.tiny = true}),
              "<skrcheck_results file_status=\"ok\" header=\"SKR140\" date=\"" + std::string(edited->date) +
                  "\">\n  <result>mismatch</result>\n</skrcheck_results>\n")
        << c.what;
  }
}

TEST(CheckRun, PlayerWhoNeverDiesIsCutOff) {
  struct case_t {
    const char *what;
    std::vector<replay_entry> stream;
    int64_t max_ticks;
  };
  // Each case gives a bound on the ticks played. The first two allow CHECK_TICKS_AFTER_STREAM
  // ticks past the end of their streams. The third, whose repeats claim years, is stopped by
  // CHECK_TICK_LIMIT.
  const case_t cases[] = {
      {"a stream that stops before the shaft moves", {{0, 30}, {0x02, 10}, {0x80, 0}}, 45 + CHECK_TICKS_AFTER_STREAM},
      {"an empty stream", {}, 1 + CHECK_TICKS_AFTER_STREAM},
      {"a stream whose repeats claim years", {{0, INT32_MAX}, {0x80, 0}}, CHECK_TICK_LIMIT},
  };
  for (const auto &c : cases) {
    replay_ptr r(replay_create(int32_t(c.stream.size())));
    r->floor_shrink = 1, r->floor_size = 1, r->start_speed = 5, r->speed_increase = 1, r->gravity = 1;
    for (std::size_t i = 0; i < c.stream.size(); i++) r->entries[i] = c.stream[i];
    check_record record;
    const check_run_stats stats = play_replay_check(*r, record);
    EXPECT_FALSE(stats.died) << c.what;
    EXPECT_LE(stats.ticks, c.max_ticks) << c.what;
    // Without a death, the check must mark the record unfinished.
    EXPECT_TRUE(record.unfinished) << c.what;
    // All results are 0, as claimed, but a game that never ended cannot match.
    EXPECT_NE(build_check_report(record, {.tiny = true}).find("<result>mismatch</result>"), std::string::npos);
  }
}

}  // namespace
