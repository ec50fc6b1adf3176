/*
 * Builds a profile's statistics text from the record alone with append_format. write_stats_text
 * puts a header and rank line before the three blocks and the jumps line, in that order. The
 * blocks leave out lines whose values are zero or absent, and divide for averages only by positive
 * counts, so a fresh profile prints no averages.
 */
#include "profile/stats.h"

#include <cstdio>
#include <cstring>

#include "base/fixed_text.h"
#include "base/text_format.h"
#include "profile/rank.h"

namespace {

// 0 and 1 take no plural "s"; counts from 2 up do.
const char *plural(int32_t n) { return n >= 2 ? "s" : ""; }

// Index k labels in_a_row_best[k]; the padding keeps the number column aligned.
constexpr const char *IN_A_ROW_LABELS[JUMP_SIZES] = {
    "Singles in a Row:   ", "Doubles in a Row:   ", "Triples in a Row:   ",
    "Quadruples in a Row:", "Quintuples in a Row:"};

// Index r names combo_ratings[r]; printed left-aligned in 12 characters.
constexpr const char *RATING_WORDS[COMBO_LEVELS] = {
    "Good:", "SLOD.:", "GRATU:", "Super:", "LOL:", "NIEZWY.:", "EXTREMA:", "FantastYc:",
    "WSPANIAL:", "No way!"};

}  // namespace

std::string stats_time_text(int32_t t) {
  if (t == 0) return "brak";
  // Splits seconds into days, hours below 24, minutes and seconds: 90061 gives "1 day, 1 hour, 1
  // minute, 1 second"; lower units print even at zero, so 3605 gives "1 hour, 0 minute, 5
  // seconds".
  int32_t s = t % 60, m = (t / 60) % 60, h = (t / 3600) % 24, d = t / 86400;
  std::string text;
  if (d != 0) {
    append_format(text, "%d day%s, %d hour%s, %d minute%s, %d second%s", d, plural(d), h, plural(h), m,
           plural(m), s, plural(s));
  } else if (h != 0) {
    append_format(text, "%d hour%s, %d minute%s, %d second%s", h, plural(h), m, plural(m), s, plural(s));
  } else if (m != 0) {
    append_format(text, "%d minute%s, %d second%s", m, plural(m), s, plural(s));
  } else {
    append_format(text, "%d second%s", s, plural(s));
  }
  return text;
}

std::string stats_general(const profile &p, const char *indent) {
  std::string text;
  append_format(text, "Created:        %s%s\n", indent, field_text(p.created).c_str());
  append_format(text, "\n");
  append_format(text, "Time played:    %s%s\n", indent, stats_time_text(p.time_played).c_str());
  // Pads so the custom count starts in one column for counts of up to 11 characters.
  int digits = std::snprintf(nullptr, 0, "%d", p.games_played);
  // A count of 12345 (5 characters) gets 6 spaces; counts of 11 or more characters get none.
  std::string run(std::size_t(digits < 11 ? 11 - digits : 0), ' ');
  append_format(text, "Games played:   %s%d     %s  Custom games played:  %5d\n", indent, p.games_played,
         run.c_str(), p.custom_games_played);
  append_format(text, "Games quit:     %s%d\n", indent, p.games_quit);
  append_format(text, "\n");
  return text;
}

std::string stats_scores(const profile &p) {
  std::string text;
  append_format(text, "Best score ever:    %7d\n", p.best_score_ever);
  // Averages use integer division and appear only once a game has been played.
  if (p.games_played > 0)
    append_format(text, "Avg score per game: %7d\n", p.total_score / p.games_played);
  append_format(text, "Total score:        %7d\n", p.total_score);
  append_format(text, "\n");
  append_format(text, "Highest floor ever: %7d\n", p.highest_floor_ever);
  if (p.games_played > 0)
    append_format(text, "Avg floors per game:%7d\n", p.floors_jumped / p.games_played);
  append_format(text, "Floors jumped:      %7d\n", p.floors_jumped);
  append_format(text, "\n");
  if (p.top_floor_no_combo != 0) {
    append_format(text, "Top Floor, No Combo:%7d\n", p.top_floor_no_combo);
    append_format(text, "\n");
  }
  append_format(text, "Best combo ever:    %7d\n", p.best_combo_ever);
  if (p.games_played > 0)
    append_format(text, "Avg combos per game:%7d\n", p.combos_jumped / p.games_played);
  // The combo-length average is guarded by combos_jumped rather than games_played, as it divides
  // by it.
  if (p.combos_jumped > 0)
    append_format(text, "Avg combo length:   %7d\n", p.combo_length_total / p.combos_jumped);
  append_format(text, "Combos jumped:      %7d\n", p.combos_jumped);
  append_format(text, "\n");
  if (p.longest_lost_combo > 0) {
    append_format(text, "Longest Lost Combo: %7d\n", p.longest_lost_combo);
    append_format(text, "\n");
  }
  // Summed in 64 bits, so five int32 counts fit; the blank line follows only when the sum is
  // positive.
  int64_t in_a_row_sum = 0;
  for (int k = 0; k < JUMP_SIZES; k++) {
    if (p.in_a_row_best[k] > 0) append_format(text, "%s%7d\n", IN_A_ROW_LABELS[k], p.in_a_row_best[k]);
    in_a_row_sum += p.in_a_row_best[k];
  }
  if (in_a_row_sum > 0) append_format(text, "\n");
  return text;
}

std::string stats_clock(const profile &p) {
  std::string text;
  for (int k = 0; k < CLOCK_LEVELS; k++)
    if (p.cc_best[k] > 0) append_format(text, "Clock Challenge %d:  %7d\n", k + 1, p.cc_best[k]);
  // The separating line depends on clock level 1 alone, whatever the other levels hold.
  if (p.cc_best[0] > 0) append_format(text, "\n");
  for (int k = 0; k < CLOCK_LEVELS; k++)
    if (p.cc_best[k] > 0 && p.cc_games[k] > 0)
      append_format(text, "Average CC %d:       %7d\n", k + 1, p.cc_total[k] / p.cc_games[k]);
  // Tests the level-1 total rather than its best.
  if (p.cc_total[0] > 0) append_format(text, "\n");
  bool rated = false;
  for (int r = 0; r < COMBO_LEVELS; r++) {
    if (p.combo_ratings[r] > 0) {
      append_format(text, "%-12s        %7d\n", RATING_WORDS[r], p.combo_ratings[r]);
      rated = true;
    }
  }
  if (rated) append_format(text, "\n");
  return text;
}

std::string stats_jumps_line(const profile &p) {
  std::string text;
  append_format(text, "Total jumps:    %d\n", p.total_jumps);
  append_format(text, "\n");
  return text;
}

// Header lines first, then block 1 indented with STATS_FILE_INDENT, the other blocks unindented,
// and a final empty line.
std::string write_stats_text(const profile &p) {
  std::string text;
  append_format(text, "SKYHOP 1.4 PROFILE\n");
  append_format(text, "**********************************************\n");
  append_format(text, "Profile name:          %s\n", field_text(p.name).c_str());
  append_format(text, "Last updated:          %s\n", field_text(p.updated).c_str());
  append_format(text, "Rank:                  %s\n", rank_name(p));
  text += stats_general(p, STATS_FILE_INDENT);
  text += stats_scores(p);
  text += stats_clock(p);
  text += stats_jumps_line(p);
  text += "\n";
  return text;
}
