// skr-record: plays a live game from an input script through the game's own recording path and
// saves its replay, so tests, bug reports and benchmarks can make replays without a keyboard.
//
//   skr-record --seed S [--settings FS,FZ,SS,SI,G,RJ] [--name N] INPUTS OUT.skr
//
// INPUTS has one run per line, "FLAGS COUNT": the input flags (decimal or 0x-hex; 0x01 left,
// 0x02 right, 0x10 jump) held for COUNT ticks. "#" starts a comment. After the last run the
// input is 0 until the game ends as a live game ends: 100 ticks after the player has died.
// The clocks of the timing samples run at exactly real time, so a script gives the same replay
// on every machine (only the date differs).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/random.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"

namespace {

// A game whose player is still alive this long after the script stands still for good.
constexpr int64_t TICKS_AFTER_SCRIPT = 50 * 60 * 10;

[[noreturn]] void usage(const std::string &why) {
  std::fprintf(stderr,
               "skr-record: %s\nusage: skr-record --seed S [--settings FS,FZ,SS,SI,G,RJ] [--name N] INPUTS OUT.skr\n",
               why.c_str());
  std::exit(2);
}

bool parse_int(const std::string &text, long long low, long long high, long long &out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  check_mode = 1;  // silences the game's log: a tool leaves no log.txt behind
  long long seed = -1;
  long long values[6] = {1, 1, 5, 1, 1, 1};
  std::string name, inputs, out;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--seed") {
      if (!parse_int(value(), 0, GAME_RAND_MAX, seed)) usage("the seed is 0..32767, as a live game's");
    } else if (arg == "--settings") {
      const std::string text = value();
      std::size_t at = 0;
      for (int k = 0; k < 6; k++) {
        const std::size_t comma = text.find(',', at);
        const bool last = comma == std::string::npos;
        if (last != (k == 5) || !parse_int(text.substr(at, last ? std::string::npos : comma - at), INT32_MIN,
                                           INT32_MAX, values[k]))
          usage("--settings takes six integers FS,FZ,SS,SI,G,RJ");
        at = comma + 1;
      }
    } else if (arg == "--name") {
      name = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage("unknown option " + arg);
    } else if (inputs.empty()) {
      inputs = arg;
    } else if (out.empty()) {
      out = arg;
    } else {
      usage("too many arguments");
    }
  }
  if (seed < 0) usage("--seed is required");
  if (out.empty()) usage("INPUTS and OUT.skr are required");

  std::ifstream in(inputs);
  if (!in) usage("cannot read " + inputs);
  std::vector<input_run> script;
  std::string error;
  if (!parse_input_script(in, script, error)) usage(inputs + ": " + error);

  const game_settings settings{int32_t(values[0]), int32_t(values[1]), int32_t(values[2]),
                               int32_t(values[3]), int32_t(values[4]), int32_t(values[5])};
  recorded_game game = record_scripted_game(int32_t(seed), settings, name, script, TICKS_AFTER_SCRIPT);
  if (!game.rec) {
    std::fprintf(stderr, "skr-record: no memory for the replay\n");
    return 1;
  }
  if (!game.ended) {
    std::fprintf(stderr, "skr-record: the player was still alive %lld ticks after the script ended\n",
                 static_cast<long long>(TICKS_AFTER_SCRIPT));
    return 1;
  }
  const auto slash = out.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : out.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? out : out.substr(slash + 1);
  if (save_replay(folder, file, *game.rec, game.rec->entry_count, true) != 0) {
    std::fprintf(stderr, "skr-record: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("ticks %lld entries %d score %d floor %d combo %d seed %d\n", static_cast<long long>(game.ticks),
              game.rec->entry_count, game.rec->score, game.rec->floor, game.rec->combo, game.rec->seed);
  return 0;
}
