/*
 * Turns a script of input runs into a saved replay by playing a live-mode session tick by tick.
 * parse_input_script reads "FLAGS COUNT" lines into runs. record_scripted_game wraps those runs in
 * a live_input callback for record_live_game. record_live_game fixes the settings and a start time
 * that gives the wanted seed, starts recording, then steps until the game is over or the input has
 * been used up for ticks_after_input ticks.
 */
#include "replay/replay_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/new_game.h"
#include "game/random.h"
#include "replay/play_session.h"
#include "replay/replay_game.h"

namespace {

// The whole text must be one number in [low, high]: strtoll must use every character and report no
// range error. Empty text is refused first, because strtoll would read nothing and still leave end
// on the terminator.
bool parse_int(const std::string &text, int base, long long low, long long high, long long &out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

bool parse_flags(const std::string &text, uint8_t &out) {
  long long v;
  // Only a 0x or 0X prefix followed by digits selects base 16. "0x" alone is read as decimal and
  // then fails on the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (!parse_int(hex ? text.substr(2) : text, hex ? 16 : 10, 0, 255, v)) return false;
  // No input sets the end-mark bit; recorded, it would end the stream in the middle of the game.
  if (v & REPLAY_END_MARK) return false;
  out = uint8_t(v);
  return true;
}

// A live game takes its seed from the clock: the first start time whose seed is the one wanted.
uint32_t start_time_for_seed(int32_t seed) {
  // Tries each start time from 0 upward, seeding a fresh generator and comparing its first value
  // with seed.
  for (uint32_t t = 0;; t++) {
    game_random rng;
    game_srand(rng, t);
    if (game_rand(rng) == seed) return t;
  }
}

// The clocks of the timing samples run at exactly real time, 20 ms a tick, so a script always
// gives the same replay.
timing_clocks exact_clocks(const play_session &s) {
  // ms / 1000 truncates: 150 ticks give 3000 ms and 3, while 149 ticks give 2980 ms and 2.
  const int64_t ms = 20 * s.ticks;
  return timing_clocks{ms, ms, 1000, ms / 1000};
}

}  // namespace

bool parse_input_script(std::istream &in, std::vector<input_run> &runs, std::string &error) {
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    char flags_text[64], count_text[64], extra[2];
    // The third %1s only detects trailing words, so three fields fail as malformed. A blank or
    // comment-only line yields no field and is skipped.
    const int fields = std::sscanf(line.c_str(), "%63s %63s %1s", flags_text, count_text, extra);
    if (fields <= 0) continue;
    input_run r;
    long long count;
    if (fields != 2 || !parse_flags(flags_text, r.flags) || !parse_int(count_text, 10, 0, INT32_MAX, count)) {
      error = "line " + std::to_string(number) + ": expected \"FLAGS COUNT\"";
      return false;
    }
    r.count = count;
    runs.push_back(r);
  }
  return true;
}

recorded_game record_live_game(int32_t seed, const game_settings &settings, const std::string &name,
                               const live_input &input, int64_t ticks_after_input) {
  recorded_game out;
  if (seed < 0 || seed > GAME_RAND_MAX) return out;
  play_session session(play_mode::live);
  new_game_setup setup;
  setup.custom_game = is_classic(settings) ? 0 : 1;
  setup.custom_settings = settings;
  setup.rejump = settings.rejump;
  // The seed reaches the game only through this start time.
  setup.now_seconds = start_time_for_seed(seed);
  new_game_settings(*session.game, setup);
  // This must follow new_game_settings, since it copies g.settings and g.seed. On failure out.rec
  // stays empty.
  if (!replay_start_recording(out.rec, *session.game, name.empty() ? nullptr : name.c_str())) return out;
  new_game_map(*session.game);
  session.clocks = exact_clocks;
  session.start(out.rec.get());

  bool input_over = false;
  int64_t after_input = 0;
  for (;;) {
    uint8_t flags = 0;
    if (!input_over && !input(*session.game, flags)) {
      input_over = true;
      flags = 0;
    }
    // Counting starts on the tick the input ran out. With ticks_after_input 100, that gives 100
    // stepped zero ticks and a break on the 101st, leaving ended false.
    if (input_over && ++after_input > ticks_after_input) break;
    if (session.step(flags).over) {
      replay_store_results(*out.rec, *session.game);
      out.rec->entry_count = session.driver.index + 2;
      out.ended = true;
      break;
    }
  }
  out.ticks = session.ticks;
  return out;
}

recorded_game record_scripted_game(int32_t seed, const game_settings &settings, const std::string &name,
                                   const std::vector<input_run> &script, int64_t ticks_after_script) {
  std::size_t run_index = 0;
  int64_t left_in_run = script.empty() ? 0 : script[0].count;
  auto next = [&](const game_state &, uint8_t &flags) {
    while (run_index < script.size() && left_in_run == 0)
      if (++run_index < script.size()) left_in_run = script[run_index].count;
    // Runs of count 0 were skipped above. An empty or used-up script returns false, which ends the
    // input.
    if (run_index >= script.size()) return false;
    flags = script[run_index].flags;
    left_in_run--;
    return true;
  };
  return record_live_game(seed, settings, name, next, ticks_after_script);
}
