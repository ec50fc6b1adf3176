// The headless replay check: plays a replay through the rules as fast as they run, with no
// drawing, sound, waiting or log, and reports claimed against actual results.
#pragma once

#include <cstdint>
#include <string>

#include "check/check.h"
#include "replay/replay.h"

// A player who never dies would keep the check running forever: stop two minutes of game time
// after the input stream has ended (a shaft that moves kills an idle player well within that)...
inline constexpr int64_t CHECK_TICKS_AFTER_STREAM = 50 * 60 * 2;
// ...and after three hours of game time in any case, however long the stream's repeats claim to
// be (a repeat count alone could ask for years of ticks).
inline constexpr int64_t CHECK_TICK_LIMIT = int64_t(50) * 60 * 60 * 3;

// The two limits above; a fuzzer, which wants each input to cost milliseconds, sets smaller ones.
struct check_bounds {
  int64_t ticks_after_stream = CHECK_TICKS_AFTER_STREAM;
  int64_t tick_limit = CHECK_TICK_LIMIT;
};

struct check_run_stats {
  int64_t ticks = 0;
  bool died = false;
};

// Plays the replay (the stream is only read) and fills the record with the actual results, the
// combos and runs and the key presses. A game cut off by the limits above is marked unfinished.
check_run_stats play_replay_check(replay &r, check_record &record, const check_bounds &bounds = {});

// The whole check of a loaded replay: its report.
std::string check_replay(replay &r, const report_options &options);
// The same check with its report written to `stream` as it is made; false when a write failed.
bool write_replay_check(replay &r, const report_options &options, std::FILE *stream);
