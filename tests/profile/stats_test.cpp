/*
 * Checks the plain-text statistics built from a profile: write_stats_text must match expected
 * files under the test data folder byte for byte, and stats_general, stats_clock and
 * stats_time_text are checked on their own for spacing and wording. Profiles come from
 * new_profile, a blank one with only the magic, name and two date strings, and rich_profile, which
 * fills almost every counter on top of it. Text fields go through set so their whole buffer is
 * defined.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profile/stats.h"
#include "support/work_dir.h"

namespace {

// Zero-fills the whole array before printing, so no byte after the terminator is left over;
// snprintf cuts text longer than N - 1 characters.
template <std::size_t N>
void set(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::snprintf(field, N, "%s", text);
}

// Reads an expected output file from the profile folder of the configured test data directory.
std::string expected(const char *name) {
  return slurp(std::string(SKYHOP_TEST_DATA_DIR) + "/profile/" + name);
}

profile new_profile() {
  profile p{};
  // Copies exactly six bytes, so the magic field holds no terminator.
  std::memcpy(p.magic, "SKP140", 6);
  set(p.name, "guest");
  set(p.created, "2009-03-07");
  set(p.updated, "2009-03-07");
  return p;
}

// Values exercise singular and plural words, zero entries between non-zero ones, and a clock level
// with a best score but no counted games.
profile rich_profile() {
  profile p = new_profile();
  set(p.name, "Ola_99");
  set(p.created, "2010-10-09");
  set(p.updated, "2026-01-31");
  // 3725 seconds is 1 hour, 2 minutes and 5 seconds, as TimeTexts also checks.
  p.time_played = 3725;
  p.games_played = 1234;
  p.custom_games_played = 3;
  p.games_quit = 17;
  p.best_score_ever = 9876;
  p.total_score = 1234567;
  p.highest_floor_ever = 620;
  p.floors_jumped = 98765;
  p.top_floor_no_combo = 505;
  p.best_combo_ever = 210;
  p.combos_jumped = 2500;
  p.combo_length_total = 40000;
  p.longest_lost_combo = 88;
  p.in_a_row_best = {15, 0, 7, 0, 3};
  p.cc_best = {130, 99, 0, 12, 260};  // level 4 has a best but no counted game
  p.cc_games = {100, 50, 0, 0, 2};
  p.cc_total = {9000, 3000, 0, 0, 500};
  p.combo_ratings = {5, 0, 3, 0, 0, 0, 0, 0, 0, 1};
  p.total_jumps = 54321;
  return p;
}

TEST(StatsText, NewProfileMatchesTheExpectedFile) {
  EXPECT_EQ(write_stats_text(new_profile()), expected("new_profile_stats.txt"));
}

TEST(StatsText, RichProfileMatchesTheExpectedFile) {
  EXPECT_EQ(write_stats_text(rich_profile()), expected("rich_profile_stats.txt"));
}

TEST(StatsText, TimeTexts) {
  // Units take the singular for 0 and 1 and the plural from 2 on; once a larger unit is shown
  // every smaller one follows even when zero, so 86400 + 1 gives 1 day, 0 hour, 0 minute, 1
  // second.
  const struct { int32_t seconds; const char *text; } cases[] = {
      {0, "brak"},
      {1, "1 second"},
      {59, "59 seconds"},
      {60, "1 minute, 0 second"},
      {61, "1 minute, 1 second"},
      {120, "2 minutes, 0 second"},
      {3600, "1 hour, 0 minute, 0 second"},
      {3725, "1 hour, 2 minutes, 5 seconds"},
      {86400, "1 day, 0 hour, 0 minute, 0 second"},
      {2 * 86400 + 2 * 3600 + 2 * 60 + 2, "2 days, 2 hours, 2 minutes, 2 seconds"},
      {86400 + 1, "1 day, 0 hour, 0 minute, 1 second"},
  };
  for (const auto &c : cases) EXPECT_EQ(stats_time_text(c.seconds), c.text) << c.seconds;
}

TEST(StatsText, CustomCountStartsInOneColumn) {
  // After the count come five fixed blanks, then 11 - n blanks, then two more.
  const struct { int32_t games; int run; } cases[] = {
      {7, 10}, {1234, 7}, {0, 10}, {-5, 9}, {2147483647, 1}, {-2147483647 - 1, 0}};
  for (const auto &c : cases) {
    profile p = new_profile();
    p.games_played = c.games;
    p.custom_games_played = 42;
    std::string count = std::to_string(c.games);
    std::string line = "Games played:   " + count + std::string(5 + c.run + 2, ' ') +
                       "Custom games played:     42\n";
    // With an empty second argument the lines carry no leading text.
    std::string text = stats_general(p, "");
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

TEST(StatsText, ProfileViewBlockHasNoIndent) {
  profile p = rich_profile();
  std::string text = stats_general(p, "");
  EXPECT_EQ(text,
            "Created:        2010-10-09\n"
            "\n"
            "Time played:    1 hour, 2 minutes, 5 seconds\n"
            "Games played:   1234              Custom games played:      3\n"
            "Games quit:     17\n"
            "\n");
}

TEST(StatsText, ClockBlockBlankLinesFollowLevelOne) {
  // Only level 3 has anything: its lines, but none of the blank lines tied to level 1.
  profile p = new_profile();
  p.cc_best[2] = 40;
  p.cc_games[2] = 4;
  p.cc_total[2] = 100;
  // The average is the total divided by the games, 100 / 4 = 25.
  EXPECT_EQ(stats_clock(p), "Clock Challenge 3:       40\nAverage CC 3:            25\n");
}

}  // namespace
