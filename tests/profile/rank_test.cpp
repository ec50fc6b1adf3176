/*
 * Checks the rank rules of a profile: rank_of_profile and rank_name read four bests (highest
 * floor, best combo, top floor without combos and the first clock-challenge best),
 * rank_requirements lists what the next rank still needs, and the start-floor helpers derive,
 * clamp and announce the highest floor a game may start from. Every test builds its profiles
 * through with_bests, which leaves all other fields zero, so only those four values vary between
 * cases.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "profile/rank.h"

namespace {

// Zero-initialises the profile first, so every field not set here, including the other
// clock-challenge bests, is 0 in every case.
profile with_bests(int32_t floor, int32_t combo, int32_t no_combo, int32_t clock_1) {
  profile p{};
  p.highest_floor_ever = floor;
  p.best_combo_ever = combo;
  p.top_floor_no_combo = no_combo;
  p.cc_best[0] = clock_1;
  return p;
}

TEST(Rank, TableCases) {
  // The row at 49 with huge other bests shows floor 50 gates rank 1 by itself; the pairs 399
  // versus 400 and 1499 versus 1500 show one unmet requirement holds a profile a rank below.
  const struct { int32_t floor, combo, no_combo, clock_1; int rank; const char *name; } cases[] = {
      {0, 0, 0, 0, 0, "no rank"},
      {49, 1000, 1000, 1000, 0, "no rank"},
      {50, 0, 0, 0, 1, "F"},  // floor 50 alone
      {100, 7, 0, 54, 1, "F"},
      {120, 9, 0, 60, 2, "E"},
      {400, 70, 0, 95, 6, "A"},
      {500, 120, 399, 105, 6, "A"},  // everything for "*" but the climb without combos
      {500, 120, 400, 105, 7, "*"},
      {600, 200, 500, 115, 8, "**"},
      {1000, 400, 700, 135, 10, "****"},
      {1499, 10000, 10000, 10000, 10, "****"},
      {1500, 650, 1200, 145, 11, "*****"},
      {-1, 0, 0, 0, 0, "no rank"},
  };
  for (const auto &c : cases) {
    profile p = with_bests(c.floor, c.combo, c.no_combo, c.clock_1);
    EXPECT_EQ(rank_of_profile(p), c.rank) << c.floor << "/" << c.combo << "/" << c.no_combo;
    EXPECT_STREQ(rank_name(p), c.name);
  }
}

// Each rank's four thresholds written out once more, independently of the game's table: a
// profile exactly at them holds that rank, and one short of any non-zero threshold drops it
// back one rank.
TEST(Rank, EveryRankAtItsThresholdsAndOneShort) {
  const struct { int32_t floor, combo, no_combo, clock_1; const char *name; } rows[] = {
      {0, 0, 0, 0, "no rank"},      {50, 0, 0, 0, "F"},          {100, 7, 0, 55, "E"},
      {150, 15, 0, 65, "D"},        {200, 25, 0, 75, "C"},       {300, 35, 0, 85, "B"},
      {400, 70, 0, 95, "A"},        {500, 120, 400, 105, "*"},   {600, 200, 500, 115, "**"},
      {750, 300, 600, 125, "***"},  {1000, 400, 700, 135, "****"},
      {1500, 650, 1200, 145, "*****"}};
  // One row per rank, so r serves both as the row index and as the expected rank.
  ASSERT_EQ(std::size(rows), std::size_t(RANK_COUNT));
  for (int r = 0; r < RANK_COUNT; r++) {
    const auto &row = rows[r];
    profile p = with_bests(row.floor, row.combo, row.no_combo, row.clock_1);
    EXPECT_EQ(rank_of_profile(p), r);
    EXPECT_STREQ(rank_name(p), row.name);
    // Member pointers let one loop lower each of the three plain fields in turn; the clock best
    // sits in an array and is handled below.
    int32_t profile::*fields[] = {&profile::highest_floor_ever, &profile::best_combo_ever,
                                  &profile::top_floor_no_combo};
    for (int32_t profile::*field : fields) {
      profile q = p;
      // A zero threshold is met by any value, so there is nothing one short of it; rank 0's row
      // skips every check this way.
      if (q.*field == 0) continue;
      q.*field -= 1;
      // Dropping exactly one rank also proves the lower rank's thresholds are still met, since
      // each row's values are at or above the previous row's.
      EXPECT_EQ(rank_of_profile(q), r - 1) << "rank " << r;
    }
    if (row.clock_1 != 0) {
      profile q = p;
      q.cc_best[0] -= 1;
      EXPECT_EQ(rank_of_profile(q), r - 1) << "rank " << r << " clock level 1";
    }
  }
}

TEST(Rank, RequirementsOfTheNextRank) {
  // Each unmet requirement of the next rank adds a line beginning with a newline and " - ".
  // Example: 120/9/0/60 is rank E, and rank D's 150, 15 and 65 are all unmet while its
  // floors-without-combos threshold of 0 is met, giving three lines. At the top rank the text is
  // empty.
  const struct { profile p; const char *text; } cases[] = {
      {with_bests(0, 0, 0, 0), "\n - Get to floor 50!"},
      // Rank 2: floor, combo and hurry-up lines, none for floors without combos.
      {with_bests(120, 9, 0, 60),
       "\n - Get to floor 150!\n - Make a 15 floor combo!\n - Reach floor 65 before 1st Hurry Up!"},
      // Rank 6 with only the climb without combos missing for rank 7.
      {with_bests(500, 120, 0, 105), "\n - Reach floor 400 without combos!"},
      {with_bests(1400, 650, 1200, 145), "\n - Get to floor 1500!"},
      {with_bests(1500, 650, 1200, 145), ""},
  };
  for (const auto &c : cases) EXPECT_EQ(rank_requirements(c.p), c.text);
}

TEST(Rank, StartFloorLimitAndClamp) {
  // The limit is the highest floor divided by 100, capped at 9: 99 gives 0, 950 gives 9, and 1200
  // would give 12 but stays 9.
  const struct { int32_t floor; int limit; } cases[] = {
      {0, 0}, {99, 0}, {100, 1}, {950, 9}, {999, 9}, {1200, 9}};
  for (const auto &c : cases) {
    profile p = with_bests(c.floor, 0, 0, 0);
    EXPECT_EQ(max_start_floor(p), c.limit) << c.floor;
    // Starting from 9, clamping must bring start_floor down to the limit, store it back and return
    // it.
    p.start_floor = 9;
    EXPECT_EQ(clamp_start_floor(p), c.limit);
    EXPECT_EQ(p.start_floor, c.limit);
  }
  // Below the limit a value is kept as it is; a negative one is raised to 0.
  profile p = with_bests(450, 0, 0, 0);
  p.start_floor = 2;
  EXPECT_EQ(clamp_start_floor(p), 2);
  p.start_floor = -3;
  EXPECT_EQ(clamp_start_floor(p), 0);
}

TEST(Rank, StartFloorUnlockScreen) {
  // The screen shows when the new floor reaches a hundred the previous best had not: 250 to 300
  // crosses one, 350 to 399 stays within one, and 850 to 1000 reaches level 10, which has no
  // screen.
  const struct { int32_t best_before, floor; bool shown; } cases[] = {
      {250, 300, true},   // first time past 300
      {250, 299, false},
      {350, 399, false},  // same hundred
      {850, 950, true},
      {850, 1000, false},  // past floor 1000: level 10, no screen
      {0, 100, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(start_floor_unlocked(start_floor_unlock_level(c.best_before), c.floor), c.shown)
        << c.best_before << " -> " << c.floor;
}

}  // namespace
