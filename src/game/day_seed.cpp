#include "game/day_seed.h"

#include <cstdio>

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;

// Floor division: a moment before 1970 belongs to the day that began before it.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int64_t utc_day_number(int64_t unix_seconds) { return floor_div(unix_seconds, SECONDS_PER_DAY); }

int32_t daily_seed(int64_t unix_seconds) {
  const int64_t day = utc_day_number(unix_seconds);
  return int32_t(((day % DAILY_SEED_PERIOD) + DAILY_SEED_PERIOD) % DAILY_SEED_PERIOD);
}

std::string utc_day_text(int64_t unix_seconds) {
  // Days to the civil date (proleptic Gregorian), counted in 400-year eras from 0000-03-01.
  const int64_t z = utc_day_number(unix_seconds) + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[64];  // room for any year the arithmetic can give, so nothing is cut
  std::snprintf(text, sizeof text, "%04lld%02lld%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}
