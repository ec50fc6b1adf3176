// Ranks follow from four personal bests and are never stored; every hundred floors of the best
// floor unlock one more start floor, up to nine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "profile/profile.h"

inline constexpr int RANK_COUNT = 12;
inline constexpr int MAX_START_FLOOR = 9;

struct rank_row {
  const char *name;
  int32_t highest_floor;   // highest_floor_ever
  int32_t best_combo;      // best_combo_ever
  int32_t no_combo_floor;  // top_floor_no_combo
  int32_t clock_1_floor;   // cc_best of clock level 1
};

extern const std::array<rank_row, RANK_COUNT> RANK_TABLE;

// The highest rank whose four thresholds the profile meets; 0 if none.
int rank_of_profile(const profile &p);
const char *rank_name(const profile &p);

// What the next rank still needs, one "\n - ..." line per missing value; empty at the top rank.
std::string rank_requirements(const profile &p);

// highest_floor_ever / 100, at most 9.
int max_start_floor(const profile &p);
// Keeps the profile's start floor within 0..max_start_floor; returns the clamped value.
int clamp_start_floor(profile &p);

// The unlock level a floor stands for (floor / 100, not clamped), remembered when a game starts
// and compared when it ends.
inline int start_floor_unlock_level(int32_t floor) { return floor / 100; }
// True when a live standard game reaching `floor` earns the unlock screen.
bool start_floor_unlocked(int old_unlock, int32_t floor);
