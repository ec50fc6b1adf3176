// What both fuzz entries do with a replay that loads: the whole headless check, then every form
// of the report, with limits that keep an input to milliseconds.
#pragma once

#include <cstdlib>
#include <string>

#include "check/check_run.h"
#include "replay/replay.h"

// A stream can claim hours of play or a player who never dies; the fuzzer needs neither to reach
// the check's paths, and a tick under its instrumentation costs microseconds. Five seconds of
// game time after the stream and under three minutes in all still play thousands of entries
// and reach the cut-off.
inline constexpr check_bounds FUZZ_BOUNDS{250, 8000};

inline void check_all_ways(replay &r) {
  check_record record;
  play_replay_check(r, record, FUZZ_BOUNDS);
  const std::string full = build_check_report(record, {true, true, true, true, false});
  const std::string tiny = build_check_report(record, {.tiny = true});
  // Every report is one root element: its text ends with the closing tag.
  static const std::string end = "</skrcheck_results>\n";
  if (full.size() < end.size() || full.compare(full.size() - end.size(), end.size(), end) != 0) std::abort();
  if (tiny.size() < end.size() || tiny.compare(tiny.size() - end.size(), end.size(), end) != 0) std::abort();
}
