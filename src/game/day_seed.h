// The daily climb's calendar: which shaft a UTC day climbs. The game, the verifier and a score
// server must agree on it to the bit, so it lives with the rules and uses nothing but integers.
#pragma once

#include <cstdint>
#include <string>

// Seeds are 15-bit, as the clock's games have them, so the day number wraps: the same seed
// comes back every 32768 days (about 89 years). A score server tells a day's replays by it.
inline constexpr int32_t DAILY_SEED_PERIOD = 32768;

// Days since 1970-01-01 in UTC (whole days; before 1970 negative, rounded down).
int64_t utc_day_number(int64_t unix_seconds);
// The day's seed: the UTC day number modulo 32768 (always 0..32767).
int32_t daily_seed(int64_t unix_seconds);
// "YYYYMMDD" of the UTC day.
std::string utc_day_text(int64_t unix_seconds);
