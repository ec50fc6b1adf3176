// Which boards a verified run enters and with what value: the fifteen tables of classic games
// and the daily board of the day its seed and arrival name. Pure functions of the run and the
// time it arrived, so every server process decides the same way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"

inline constexpr int BOARD_COUNT = 15;
// In the game's table order; every board ranks higher values first.
extern const std::array<const char *, BOARD_COUNT> BOARD_NAMES;

// A run enters the daily board of day D when it arrives during D (UTC) or this long after it.
inline constexpr int64_t DAILY_GRACE_MS = int64_t(60) * 60 * 1000;
inline constexpr const char *DAILY_PREFIX = "daily-";

// The value a run has on board `index` (0..14) of BOARD_NAMES.
int32_t board_value(const game_results &r, int index);

struct board_entry {
  std::string board;
  int32_t value = 0;
};

// The boards a run enters: none for custom rules; for classic rules each of the fifteen whose
// value is above 0 (an empty row in the game's own tables), and the daily board of the day that
// matches the seed when the run arrived within that day or its grace hour (by score).
std::vector<board_entry> boards_for_run(const game_results &r, const game_settings &s, int32_t seed,
                                        int64_t received_ms);

// "2026-12-14" of a UTC day number, and back; false for anything that is not such a date.
std::string day_text(int64_t day_number);
bool parse_day(std::string_view text, int64_t &day_number);
std::string daily_board(int64_t day_number);

// One of the fifteen names or daily-YYYY-MM-DD of a real date.
bool valid_board(std::string_view name);

// "2026-12-14T04:32:50.123Z" of a time in milliseconds since 1970 (UTC).
std::string time_text(int64_t unix_ms);
