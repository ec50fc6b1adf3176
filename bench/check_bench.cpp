// Cost of the replay check: the whole `skyhop -check -all` process on a ten-minute game against a
// game that dies within seconds (what a score service pays per file), both against the floor of
// starting the game library and reading the file, and the check's ticks per second inside the
// process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log.h"
#include "base/platform.h"
#include "game/bot.h"
#include "play/check_run.h"
#include "play/replay_recorder.h"

extern char **environ;

namespace {

struct bench_replays {
  std::string folder, long_file, short_file, game, floor;
  int64_t long_ticks = 0, short_ticks = 0;
  bool ready = false;
};

// Records a bot's game, the bot stopping after `bot_ticks`; the idle player then dies.
std::string record_bot_game(const std::string &path, const game_settings &settings, int64_t bot_ticks,
                            int64_t &ticks) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      77, settings, "Bench",
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  if (!game.ended) return "";
  const auto slash = path.rfind('/');
  if (save_replay(path.substr(0, slash + 1), path.substr(slash + 1), *game.rec, game.rec->entry_count, true) != 0)
    return "";
  ticks = game.ticks;
  return path;
}

const bench_replays &replays() {
  static bench_replays r = [] {
    bench_replays b;
    check_mode = 1;  // saving a replay would log to log.txt in the working directory
    char tmpl[] = "/tmp/skyhop-check-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return b;
    b.folder = tmpl;
    // Wide floors and no speed-ups: the bot climbs for the whole ten minutes.
    b.long_file = record_bot_game(b.folder + "/long.skr", {0, 0, 5, 0, 1, 1}, 29800, b.long_ticks);
    // The fastest scroll from the start and a player who stops after two seconds of climbing.
    b.short_file = record_bot_game(b.folder + "/short.skr", {1, 1, 0, 1, 1, 1}, 100, b.short_ticks);
    b.game = executable_folder() + "../game/skyhop";
    b.floor = executable_folder() + "skyhop-check-floor";
    b.ready = !b.long_file.empty() && !b.short_file.empty();
    return b;
  }();
  // Registered once r is whole, so it runs before r is destroyed: registered inside r's
  // initialiser it would run after, and find the folder's name already gone.
  static const bool removed_at_exit = [] {
    return std::atexit([] {
      if (!r.folder.empty()) std::filesystem::remove_all(r.folder);
    }) == 0;
  }();
  (void)removed_at_exit;
  return r;
}

// Runs a program as a service would and waits for it; its output goes to /dev/null. cpu_ms, when
// given, receives the processor time it used (user and system).
bool run_process(const std::vector<std::string> &args, double *cpu_ms = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (cpu_ms) {
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    *cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_check_process(const std::string &game, const std::string &file, double *cpu_ms = nullptr) {
  return run_process({game, "-check", "-all", file}, cpu_ms);
}

void check_process(benchmark::State &state, bool long_game) {
  const bench_replays &r = replays();
  if (!r.ready) {
    state.SkipWithError("could not record the replays");
    return;
  }
  const std::string &file = long_game ? r.long_file : r.short_file;
  for (auto _ : state) {
    if (!run_check_process(r.game, file)) {
      state.SkipWithError("skyhop -check failed");
      return;
    }
  }
  state.counters["game_ticks"] = double(long_game ? r.long_ticks : r.short_ticks);
}

void BM_CheckProcessLongGame(benchmark::State &state) { check_process(state, true); }
void BM_CheckProcessShortGame(benchmark::State &state) { check_process(state, false); }
BENCHMARK(BM_CheckProcessLongGame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckProcessShortGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process against its floor, in one go: each round runs the floor program (start the
// game library headless, read the long game's file), then the check of the long game and of the
// short one. The counters are the least processor time each took over the rounds (the least is
// the figure other work on the machine disturbs least) and the game's two ratios to the floor.
void BM_CheckProcessAgainstFloor(benchmark::State &state) {
  const bench_replays &r = replays();
  if (!r.ready) {
    state.SkipWithError("could not record the replays");
    return;
  }
  double floor_ms = 1e9, long_ms = 1e9, short_ms = 1e9;
  for (auto _ : state) {
    double f = 0, l = 0, s = 0;
    if (!run_process({r.floor, r.long_file}, &f)) {
      state.SkipWithError("the floor program failed (is skyhop-check-floor built?)");
      return;
    }
    if (!run_check_process(r.game, r.long_file, &l) || !run_check_process(r.game, r.short_file, &s)) {
      state.SkipWithError("skyhop -check failed");
      return;
    }
    floor_ms = std::min(floor_ms, f);
    long_ms = std::min(long_ms, l);
    short_ms = std::min(short_ms, s);
  }
  state.counters["floor_ms"] = floor_ms;
  state.counters["long_ms"] = long_ms;
  state.counters["short_ms"] = short_ms;
  state.counters["long_x_floor"] = floor_ms > 0 ? long_ms / floor_ms : 0;
  state.counters["short_x_floor"] = floor_ms > 0 ? short_ms / floor_ms : 0;
  state.counters["long_ticks"] = double(r.long_ticks);
  state.counters["short_ticks"] = double(r.short_ticks);
}
BENCHMARK(BM_CheckProcessAgainstFloor)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check inside the process: load, play every tick, build the full report.
void BM_CheckInProcess(benchmark::State &state) {
  const bench_replays &r = replays();
  if (!r.ready) {
    state.SkipWithError("could not record the replays");
    return;
  }
  const std::string &file = state.range(0) ? r.long_file : r.short_file;
  int64_t ticks = 0;
  for (auto _ : state) {
    replay_ptr rep(load_replay(file));
    check_record record;
    ticks += play_replay_check(*rep, record).ticks;
    benchmark::DoNotOptimize(build_check_report(record, {true, true, true, true, false}));
  }
  state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckInProcess)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
