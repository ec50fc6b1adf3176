/*
 * Derives a profile's rank from four personal bests against a fixed table, and the start-floor
 * limits that follow from the best floor; nothing here changes the profile except
 * clamp_start_floor.
 */
#include "profile/rank.h"

#include <cstdarg>
#include <cstdio>

// Row r is rank r; a threshold of 0 is left out of rank_requirements.
const std::array<rank_row, RANK_COUNT> RANK_TABLE = {{
    {"no rank", 0, 0, 0, 0},
    {"F", 50, 0, 0, 0},
    {"E", 100, 7, 0, 55},
    {"D", 150, 15, 0, 65},
    {"C", 200, 25, 0, 75},
    {"B", 300, 35, 0, 85},
    {"A", 400, 70, 0, 95},
    {"*", 500, 120, 400, 105},
    {"**", 600, 200, 500, 115},
    {"***", 750, 300, 600, 125},
    {"****", 1000, 400, 700, 135},
    {"*****", 1500, 650, 1200, 145},
}};

// Returns the first row from the top whose four thresholds are met: floor 450, combo 80, no-combo
// floor 0 and clock-1 best 100 meet row 6 ("A"), not row 7, which needs floor 500.
int rank_of_profile(const profile &p) {
  for (int r = RANK_COUNT - 1; r >= 0; r--) {
    const rank_row &row = RANK_TABLE[r];
    if (p.highest_floor_ever >= row.highest_floor && p.best_combo_ever >= row.best_combo &&
        p.top_floor_no_combo >= row.no_combo_floor && p.cc_best[0] >= row.clock_1_floor)
      return r;
  }
  return 0;
}

const char *rank_name(const profile &p) { return RANK_TABLE[rank_of_profile(p)].name; }

// Lists only the next row's thresholds that the profile falls short of, in floor, combo, clock,
// no-combo order.
std::string rank_requirements(const profile &p) {
  std::string text;
  int r = rank_of_profile(p);
  if (r >= RANK_COUNT - 1) return text;
  const rank_row &next = RANK_TABLE[r + 1];
  char line[80];
  auto need = [&](int32_t threshold, int32_t value, const char *format) {
    if (threshold != 0 && value < threshold) {
      std::snprintf(line, sizeof line, format, threshold);
      text += line;
    }
  };
  need(next.highest_floor, p.highest_floor_ever, "\n - Get to floor %d!");
  need(next.best_combo, p.best_combo_ever, "\n - Make a %d floor combo!");
  need(next.clock_1_floor, p.cc_best[0], "\n - Reach floor %d before 1st Hurry Up!");
  need(next.no_combo_floor, p.top_floor_no_combo, "\n - Reach floor %d without combos!");
  return text;
}

int max_start_floor(const profile &p) {
  // Integer division: 950 gives 9, 1230 is capped at 9, 299 gives 2, and a negative best floor
  // gives 0.
  int level = p.highest_floor_ever / 100;
  if (level > MAX_START_FLOOR) level = MAX_START_FLOOR;
  return level < 0 ? 0 : level;
}

int clamp_start_floor(profile &p) {
  int limit = max_start_floor(p);
  if (p.start_floor > limit) p.start_floor = limit;
  if (p.start_floor < 0) p.start_floor = 0;
  return p.start_floor;
}

bool start_floor_unlocked(int old_unlock, int32_t floor) {
  // The level is not capped, so reaching floor 1000 (level 10) reports no unlock, and a level not
  // above old_unlock never does.
  int level = start_floor_unlock_level(floor);
  return level > old_unlock && level <= MAX_START_FLOOR;
}
