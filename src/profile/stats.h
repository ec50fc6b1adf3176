// The statistics text of a profile: three blocks built from the record alone, shared by the
// statistics file beside the profile file and by the profile view.
#pragma once

#include <string>

#include "profile/profile.h"

// Indent of block 1 in the statistics file; the profile view uses none.
inline constexpr const char *STATS_FILE_INDENT = "       ";

// "brak" for 0, else the largest non-zero unit down to seconds: "1 hour, 2 minutes, 5 seconds".
std::string stats_time_text(int32_t seconds);

// Block 1: created, time played, games played and quit.
std::string stats_general(const profile &p, const char *indent);
// Block 2: scores, floors, combos, lost combo, jumps in a row.
std::string stats_scores(const profile &p);
// Block 3: clock challenges and combo ratings.
std::string stats_clock(const profile &p);
// "Total jumps:    %d\n" and an empty line.
std::string stats_jumps_line(const profile &p);

// The whole statistics file as profile_save writes it.
std::string write_stats_text(const profile &p);
