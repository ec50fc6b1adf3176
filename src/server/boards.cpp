/*
 * Turns one finished run into the leaderboard entries it earns, and converts between day numbers,
 * "YYYY-MM-DD" text and UTC millisecond times. boards_for_run reads each fixed board's value
 * through board_value, whose index follows BOARD_NAMES, then may add one dated daily board named
 * by day_text. parse_day and valid_board check board names that come back as text.
 */
#include "server/boards.h"

#include <cstdio>

#include "game/day_seed.h"

// A name's position is the index board_value reads: 0 to 4 single results, 5 to 9 the ccc entries,
// 10 to 14 the js entries.
const std::array<const char *, BOARD_COUNT> BOARD_NAMES = {
    "score",   "combo",   "floor",   "lost-combo", "no-combo-floor", "clock-1", "clock-2", "clock-3",
    "clock-4", "clock-5", "jumps-1", "jumps-2",    "jumps-3",        "jumps-4", "jumps-5"};

namespace {

constexpr int64_t DAY_MS = int64_t(86400) * 1000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls last; 1970-01-01 gives y 1969, doy 306 and a result of 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Rounds toward minus infinity, unlike plain division: floor_div(-1, DAY_MS) is -1, so times
// before 1970 land in the day before.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int32_t board_value(const game_results &r, int index) {
  switch (index) {
    case 0: return r.score;
    case 1: return r.combo;
    case 2: return r.floor;
    case 3: return r.lost_combo;
    case 4: return r.no_combo_floor;
    default: break;
  }
  if (index >= 5 && index < 10) return r.ccc[index - 5];
  if (index >= 10 && index < 15) return r.js[index - 10];
  return 0;
}

std::vector<board_entry> boards_for_run(const game_results &r, const game_settings &s, int32_t seed,
                                        int64_t received_ms) {
  std::vector<board_entry> out;
  // Runs not under classic settings earn no board at all.
  if (!is_classic(s)) return out;
  for (int i = 0; i < BOARD_COUNT; i++)
    if (const int32_t v = board_value(r, i); v > 0) out.push_back({BOARD_NAMES[i], v});
  // The day it arrived, or the day before while that day's grace hour lasts.
  const int64_t today = floor_div(received_ms, DAY_MS);
  // Today is tried first, then yesterday only while received_ms is still before yesterday's end
  // plus DAILY_GRACE_MS; the first day whose seed matches takes the score, so at most one daily
  // board is added. daily_seed is given the day's start in seconds.
  for (const int64_t day : {today, today - 1}) {
    const int64_t day_start_ms = day * DAY_MS;
    if (received_ms >= day_start_ms + DAY_MS + DAILY_GRACE_MS) continue;
    if (daily_seed(day * 86400) != seed || r.score <= 0) continue;
    out.push_back({daily_board(day), r.score});
    break;
  }
  return out;
}

std::string day_text(int64_t day_number) {
  int64_t y;
  unsigned m, d;
  civil_from_days(day_number, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return text;
}

bool parse_day(std::string_view text, int64_t &day_number) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int v[3] = {0, 0, 0};
  const int at[3] = {0, 5, 8}, len[3] = {4, 2, 2};
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < len[k]; i++) {
      const char c = text[at[k] + i];
      if (c < '0' || c > '9') return false;
      v[k] = v[k] * 10 + (c - '0');
    }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return false;
  day_number = days_from_civil(v[0], unsigned(v[1]), unsigned(v[2]));
  return day_text(day_number) == text;  // 2026-02-30 and the like are not days
}

std::string daily_board(int64_t day_number) { return DAILY_PREFIX + day_text(day_number); }

bool valid_board(std::string_view name) {
  for (const char *b : BOARD_NAMES)
    if (name == b) return true;
  int64_t day;
  return name.starts_with(DAILY_PREFIX) && parse_day(name.substr(6), day);
}

std::string time_text(int64_t unix_ms) {
  const int64_t day = floor_div(unix_ms, DAY_MS);
  const int64_t in_day = unix_ms - day * DAY_MS;
  char text[64];
  // For example, 86400123 is day 1, 123 ms into it: 1970-01-02T00:00:00.123Z.
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%03dZ", day_text(day).c_str(), int(in_day / 3600000),
                int(in_day / 60000 % 60), int(in_day / 1000 % 60), int(in_day % 1000));
  return text;
}
