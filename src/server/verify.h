// The upload's gate: a stranger's bytes in, either a run whose every result the server played
// itself, or the reason in the check's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/game_state.h"

struct verified_run {
  std::string name;     // the replay's player name, cleaned (text.h)
  std::string comment;  // likewise
  game_results results;  // the re-simulated ones, never the claims
  game_settings settings;
  int32_t seed = 0;
  int64_t ticks = 0;
};

struct verdict {
  bool ok = false;
  std::string error;   // bad_file, unfinished, mismatch, bad_name
  std::string detail;  // one sentence for a person
  verified_run run;
};

// Loads (magic, length, settings, checksum) and plays the replay through the rules under the
// check's own tick bounds, so the longest game any file can ask for costs a known time; only a
// finished game whose fifteen results match its claims passes.
verdict verify_replay(const uint8_t *data, std::size_t size);
