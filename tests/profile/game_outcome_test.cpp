/*
 * These tests cover how a finished game is folded into a profile. profile_record_game adds the
 * totals, raises any beaten bests and returns the best-replay slots to save, in saving order, with
 * old and new file names. standard_game supplies one base game, and the tests change its live,
 * custom_rules and quit flags to show that custom, quit and watched games touch almost nothing.
 * They also check the hiscore value order and best-replay file names, which must stay unique and
 * within their size limit for every name length. A last test covers the counters for single jumps,
 * combo ratings and quits.
 */
#include <gtest/gtest.h>

#include <set>

#include <cstring>
#include <string>
#include <vector>

#include "profile/game_outcome.h"
#include "support/named_profile.h"

namespace {

// Several values are chosen to meet the profile values the first test sets. The floor ties its
// best, clock level 1's 70 loses to 80, and the score and clock level 2 beat theirs. ccc and js
// are non-zero only at their first two levels.
game_outcome standard_game() {
  game_outcome r;
  r.live = true;
  r.seconds_played = 95;
  r.results.score = 1460;
  r.results.floor = 120;
  r.results.combo = 18;
  r.results.no_combo_floor = 40;
  r.results.lost_combo = 9;
  r.combos_done = 4;
  r.combo_floors_total = 50;
  r.results.ccc = {70, 110, 0, 0, 0};
  r.results.js = {12, 3, 0, 0, 0};
  return r;
}

// Keeps the slots in the order they were returned, because the expected order is part of what is
// tested.
std::vector<int> slots_of(const std::vector<best_replay_update> &updates) {
  std::vector<int> out;
  for (const auto &u : updates) out.push_back(u.slot);
  return out;
}

// A game counts once in cc_games for each clock level where it reached a non-zero value. cc_total
// adds those values and cc_best keeps the larger one. Here cc_games goes from {2,0} to {3,1}, and
// cc_total goes from {100,0} to {170,110}.
TEST(GameOutcome, StandardGameAddsTotalsAndRaisesBests) {
  profile p = named_profile("Ola");
  p.highest_floor_ever = 120;  // equalled, not beaten
  p.best_score_ever = 1000;
  std::snprintf(p.best_replays[0], 32, "Ola_best_score_1000.skr");
  p.cc_games = {2, 0, 0, 0, 0};
  p.cc_total = {100, 0, 0, 0, 0};
  p.cc_best = {80, 0, 0, 0, 0};

  std::vector<best_replay_update> updates = profile_record_game(p, standard_game());
  EXPECT_EQ(p.time_played, 95);
  EXPECT_EQ(p.games_played, 1);
  EXPECT_EQ(p.custom_games_played, 0);
  EXPECT_EQ(p.floors_jumped, 120);
  EXPECT_EQ(p.total_score, 1460);
  EXPECT_EQ(p.combos_jumped, 4);
  EXPECT_EQ(p.combo_length_total, 50);
  EXPECT_EQ(p.cc_games, (std::array<int32_t, 5>{3, 1, 0, 0, 0}));
  EXPECT_EQ(p.cc_total, (std::array<int32_t, 5>{170, 110, 0, 0, 0}));
  EXPECT_EQ(p.cc_best, (std::array<int32_t, 5>{80, 110, 0, 0, 0}));  // 70 does not beat 80
  EXPECT_EQ(p.highest_floor_ever, 120);
  EXPECT_EQ(p.best_score_ever, 1460);
  EXPECT_EQ(p.best_combo_ever, 18);
  EXPECT_EQ(p.top_floor_no_combo, 40);
  EXPECT_EQ(p.longest_lost_combo, 9);
  EXPECT_EQ(p.in_a_row_best, (std::array<int32_t, 5>{12, 3, 0, 0, 0}));

  // Saving order: combo, score, no-combo floor, lost combo, clock level 2, jump sizes 1 and 2.
  // The floor only equals its best, so its replay stays.
  EXPECT_EQ(slots_of(updates), (std::vector<int>{1, 0, 4, 3, 6, 10, 11}));
  // updates[1] is the score slot, and it names the replay to replace. The combo slot in updates[0]
  // had no earlier replay, so its old name is empty.
  EXPECT_EQ(updates[1].old_name, "Ola_best_score_1000.skr");
  EXPECT_EQ(updates[1].new_name, "Ola_best_score_1460.skr");
  EXPECT_EQ(updates[0].old_name, "");
  EXPECT_STREQ(p.best_replays[0], "Ola_best_score_1460.skr");
  EXPECT_STREQ(p.best_replays[1], "Ola_best_combo_18.skr");
  EXPECT_STREQ(p.best_replays[2], "");
  EXPECT_STREQ(p.best_replays[3], "Ola_best_lost_combo_9.skr");
  EXPECT_STREQ(p.best_replays[4], "Ola_best_no_combo_40.skr");
  EXPECT_STREQ(p.best_replays[6], "Ola_best_cc2_110.skr");
  EXPECT_STREQ(p.best_replays[10], "Ola_best_jj1_12.skr");
  EXPECT_STREQ(p.best_replays[11], "Ola_best_jj2_3.skr");
}

// In each case only time_played and custom_games_played may change. Everything else is checked
// byte for byte by encoding the profile and comparing it with a fresh one that has just those two
// fields copied. A quit custom game still adds time but is not counted as a custom game. A watched
// replay adds nothing at all.
TEST(GameOutcome, OtherKindsOfGameTouchLittle) {
  const struct {
    const char *what;
    bool live, custom, quit;
    int32_t time, custom_games;
  } cases[] = {
      {"custom game", true, true, false, 95, 1},
      {"quit standard game", true, false, true, 95, 0},
      {"quit custom game", true, true, true, 95, 0},
      {"replay being shown", false, false, false, 0, 0},
  };
  for (const auto &c : cases) {
    profile p = named_profile("Ola");
    game_outcome r = standard_game();
    r.live = c.live;
    r.custom_rules = c.custom;
    r.quit = c.quit;
    EXPECT_TRUE(profile_record_game(p, r).empty()) << c.what;
    EXPECT_EQ(p.time_played, c.time) << c.what;
    EXPECT_EQ(p.custom_games_played, c.custom_games) << c.what;
    profile untouched = named_profile("Ola");
    untouched.time_played = p.time_played;
    untouched.custom_games_played = p.custom_games_played;
    uint8_t a[PROFILE_SIZE], b[PROFILE_SIZE];
    profile_encode(p, a);
    profile_encode(untouched, b);
    EXPECT_EQ(std::memcmp(a, b, PROFILE_SIZE), 0) << c.what;
  }
  profile p = named_profile("Ola");
  game_outcome r = standard_game();
  r.seconds_played = -3;  // a clock that went backwards adds nothing
  profile_record_game(p, r);
  EXPECT_EQ(p.time_played, 0);
}

// The order is score, combo, floor, lost combo, no-combo floor, then the five clock levels and the
// five jump sizes. This is the same order as the best-replay slots 0 to 14.
TEST(GameOutcome, HiscoreValuesComeInTableOrder) {
  hiscore_values v = hiscore_values_of(standard_game());
  EXPECT_EQ(v, (hiscore_values{1460, 18, 120, 9, 40, 70, 110, 0, 0, 0, 12, 3, 0, 0, 0}));
}

// Slot 7 is clock level 3 and slot 14 is jump size 5. Slot 15 is past the last slot, so it gives
// an empty name.
TEST(GameOutcome, BestReplayNamesFitTheirSlot) {
  EXPECT_EQ(best_replay_file_name(7, "Ola", 77), "Ola_best_cc3_77.skr");
  EXPECT_EQ(best_replay_file_name(14, "Ola", 5), "Ola_best_jj5_5.skr");
  EXPECT_EQ(best_replay_file_name(15, "Ola", 5), "");
  // Only the profile name gives way: the category, the value and the extension stay whole.
  const struct {
    int slot;
    const char *name;
    int32_t value;
    const char *expected;
  } cases[] = {
      {3, "Aleksandra", 12, "Aleksand_best_lost_combo_12.skr"},
      {3, "Aleksandra", 7, "Aleksandr_best_lost_combo_7.skr"},
      {3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 123456, "xxxx_best_lost_combo_123456.skr"},
      {0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 2147483647, "xxxxx_best_score_2147483647.skr"},
      {3, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 2147483647, "_best_lost_combo_2147483647.skr"},
      {1, "Ola", 7, "Ola_best_combo_7.skr"},
  };
  // In each truncated case the result comes out at 31 characters. For example, 8 name characters
  // plus "_best_lost_combo_" (17), "12" and ".skr" give 31. With a 10-digit value and that
  // category, no room is left for the name at all.
  for (const auto &c : cases) EXPECT_EQ(best_replay_file_name(c.slot, c.name, c.value), c.expected);

  // With every name length and value size, all fifteen slots name different .skr files that fit.
  for (int length = 0; length <= PROFILE_NAME_MAX; length++) {
    const std::string name(std::size_t(length), 'n');
    for (int32_t value : {0, 12, 99999, 2147483647}) {
      std::set<std::string> seen;
      for (int slot = 0; slot < 15; slot++) {
        const std::string file = best_replay_file_name(slot, name.c_str(), value);
        EXPECT_LE(file.size(), std::size_t(BEST_REPLAY_NAME_SIZE - 1)) << file;
        EXPECT_EQ(file.substr(file.size() - 4), ".skr") << file;
        EXPECT_TRUE(seen.insert(file).second) << file;
      }
    }
  }
}

// A combo level is the index into combo_ratings. The levels 10 and -1 fall outside 0 to 9 and are
// ignored, which leaves one count each at 0 and 9.
TEST(GameOutcome, PlayCounters) {
  profile p{};
  profile_count_jump(p);
  profile_count_jump(p);
  profile_count_combo(p, 0);
  profile_count_combo(p, 9);
  profile_count_combo(p, 10);  // no such level
  profile_count_combo(p, -1);
  profile_count_quit(p);
  EXPECT_EQ(p.total_jumps, 2);
  EXPECT_EQ(p.combo_ratings, (std::array<int32_t, 10>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(p.games_quit, 1);
}

}  // namespace
