// Records a live game from a script of inputs instead of a keyboard, through the same recording
// path and play-loop rules a live game uses. For skr-record, tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "replay/replay.h"

struct input_run {
  uint8_t flags = 0;  // input_flags held for `count` ticks
  int64_t count = 0;
};

// One run per line, "FLAGS COUNT" (flags decimal or 0x-hex, 0..127: bit 0x80 is the stream's end
// mark, which no input sets; count 0..2^31-1); "#" starts
// a comment. False with a message naming the line on a malformed line.
bool parse_input_script(std::istream &in, std::vector<input_run> &runs, std::string &error);

struct recorded_game {
  replay_ptr rec;           // results stored, entry_count set to the saved stream's length
  int64_t ticks = 0;        // loop iterations played
  bool ended = false;       // false: the player still lived `ticks_after_script` ticks after the script
};

// Where a recorded game's live input comes from: this tick's flags from the game as it stands,
// or false once the source has nothing more to give.
using live_input = std::function<bool(const game_state &g, uint8_t &flags)>;

// A live game with the given seed (0..32767, as the clock gives it) and six settings, played from
// `input`; after it runs out the input is 0 until the game ends as a live game ends, 100 ticks
// after death. The timing samples' clocks run at exactly real time.
recorded_game record_live_game(int32_t seed, const game_settings &settings, const std::string &name,
                               const live_input &input, int64_t ticks_after_input);

// A live game with the given seed (0..32767, as the clock gives it) and six settings: after the
// script the input is 0 until the game ends as a live game ends, 100 ticks after death. The timing
// samples' clocks run at exactly real time, so a script always gives the same replay.
recorded_game record_scripted_game(int32_t seed, const game_settings &settings, const std::string &name,
                                   const std::vector<input_run> &script, int64_t ticks_after_script);
