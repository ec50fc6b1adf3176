// Cost of the replay check as a score service pays it: the whole process of the verifier
// skyhop-check and of `skyhop -check -all` on a ten-minute game and on a game that dies within
// seconds, against the floor of a process (a static program that only reads the file) and the
// check inside the process; the verifier's bulk rate over a thousand bot games in one call and
// through xargs on every core; and the check's ticks per second inside the process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log.h"
#include "base/platform.h"
#include "check/check_run.h"
#include "game/bot.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"

extern char **environ;

namespace {

struct bench_replays {
  std::string folder, long_file, short_file, game, verifier, floor;
  int64_t long_ticks = 0, short_ticks = 0;
  bool ready = false;
};

// Records a bot's game, the bot stopping after `bot_ticks`; the idle player then dies.
std::string record_bot_game(const std::string &path, const game_settings &settings, int64_t bot_ticks,
                            int64_t &ticks, int32_t seed = 77) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      seed, settings, "Bench",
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
    b.verifier = executable_folder() + "../game/skyhop-check";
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

struct process_cost {
  double cpu_ms = 0;   // user and system processor time
  double wall_ms = 0;  // from the start to the end of the wait
};

double now_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs a program as a service would and waits for it; its output goes to /dev/null. cost, when
// given, receives what it took.
bool run_process(const std::vector<std::string> &args, process_cost *cost = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const double started = now_ms(CLOCK_MONOTONIC);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (cost) {
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    cost->wall_ms = now_ms(CLOCK_MONOTONIC) - started;
    cost->cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peak resident size of a program's own image, in kB: its VmHWM read at the stop before its
// exit (a traced child). The rusage of a child cannot tell it: its maximum includes the memory of
// the benchmark it was started from, since the kernel counts the image it replaced. 0 on failure.
long peak_resident_kb(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  long kb = 0;
  int status = 0;
  // The first stop is at the exec; from there on, stop once more just before the exit.
  if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
      if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
          if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        if (f) std::fclose(f);
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      } else {
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(intptr_t(WSTOPSIG(status))));
      }
    }
  }
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) waitpid(pid, &status, 0);
  return kb;
}

bool run_check_process(const std::string &game, const std::string &file, process_cost *cost = nullptr) {
  return run_process({game, "-check", "-all", file}, cost);
}

bool run_verifier(const std::string &verifier, const std::string &file, process_cost *cost = nullptr) {
  return run_process({verifier, "-all", file}, cost);
}

// The check inside this process, as the verifier runs it: load, play every tick, the full report.
double in_process_check_ms(const std::string &file) {
  const double started = now_ms(CLOCK_THREAD_CPUTIME_ID);
  replay_ptr rep(load_replay(file));
  if (!rep) return -1;
  benchmark::DoNotOptimize(check_replay(*rep, {true, true, true, true, false}));
  return now_ms(CLOCK_THREAD_CPUTIME_ID) - started;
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

// The floor program and the verifier on one file, run as pairs, each pair in turn floor first and
// verifier first so neither always follows the other: the least processor time of each, and each
// pair's own verifier time beside its floor time for a median the noise of a single run moves
// less.
struct paired_costs {
  process_cost least_floor{1e9, 1e9}, least_verifier{1e9, 1e9};
  std::vector<std::pair<double, double>> pairs;  // floor, verifier: processor ms
};

void keep_least(process_cost &least, const process_cost &c) {
  least.cpu_ms = std::min(least.cpu_ms, c.cpu_ms);
  least.wall_ms = std::min(least.wall_ms, c.wall_ms);
}

bool run_pairs(const bench_replays &r, const std::string &file, int count, paired_costs &out) {
  for (int i = 0; i < count; i++) {
    process_cost f, v;
    const bool floor_first = out.pairs.size() % 2 == 0;
    const bool ran = floor_first ? run_process({r.floor, file}, &f) && run_verifier(r.verifier, file, &v)
                                 : run_verifier(r.verifier, file, &v) && run_process({r.floor, file}, &f);
    if (!ran) return false;
    keep_least(out.least_floor, f);
    keep_least(out.least_verifier, v);
    out.pairs.emplace_back(f.cpu_ms, v.cpu_ms);
  }
  return true;
}

// The median over the pairs of the verifier's time to its floor's.
double median_ratio(const paired_costs &c) {
  std::vector<double> ratios;
  for (const auto &[floor_ms, verifier_ms] : c.pairs) ratios.push_back(verifier_ms / floor_ms);
  if (ratios.empty()) return 0;
  std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
  return ratios[ratios.size() / 2];
}

// The whole process against its floor, in one go. Each round runs the floor program (a static
// process that reads the file) and the verifier on each game as five pairs, the game's check of
// both games, and the check of the long game inside this process. A check is one to four
// milliseconds, of which the machine's own noise moves a tenth: a ratio near its goal needs
// hundreds of pairs, not forty runs. The counters are the least of each over the rounds (the
// figure other work on the machine disturbs least): processor time, and for the long game also
// wall time; then the peak resident size of one check of the long game. The ratios are the
// verifier's short check to the floor (least to least, and the median over the pairs), its long
// check to the floor plus 1.1 times the in-process check, and the game's long check to the
// verifier's.
void BM_CheckProcessAgainstFloor(benchmark::State &state) {
  constexpr int pairs_per_round = 5;
  const bench_replays &r = replays();
  if (!r.ready) {
    state.SkipWithError("could not record the replays");
    return;
  }
  paired_costs long_game, short_game;
  process_cost least_game_long{1e9, 1e9}, least_game_short{1e9, 1e9};
  double least_in_process = 1e9;
  for (auto _ : state) {
    if (!run_pairs(r, r.long_file, pairs_per_round, long_game) ||
        !run_pairs(r, r.short_file, pairs_per_round, short_game)) {
      state.SkipWithError("the floor program or skyhop-check failed (is skyhop-check-floor built?)");
      return;
    }
    process_cost gl, gs;
    if (!run_check_process(r.game, r.long_file, &gl) || !run_check_process(r.game, r.short_file, &gs)) {
      state.SkipWithError("skyhop -check failed");
      return;
    }
    keep_least(least_game_long, gl);
    keep_least(least_game_short, gs);
    least_in_process = std::min(least_in_process, in_process_check_ms(r.long_file));
  }
  const process_cost &least_floor = long_game.least_floor, &least_long = long_game.least_verifier;
  state.counters["floor_ms"] = least_floor.cpu_ms;
  state.counters["floor_short_ms"] = short_game.least_floor.cpu_ms;
  state.counters["long_ms"] = least_long.cpu_ms;
  state.counters["short_ms"] = short_game.least_verifier.cpu_ms;
  state.counters["game_long_ms"] = least_game_long.cpu_ms;
  state.counters["game_short_ms"] = least_game_short.cpu_ms;
  state.counters["in_process_long_ms"] = least_in_process;
  state.counters["pairs"] = double(short_game.pairs.size());
  state.counters["short_x_floor"] = short_game.least_verifier.cpu_ms / short_game.least_floor.cpu_ms;
  state.counters["short_x_floor_median"] = median_ratio(short_game);
  state.counters["long_x_budget"] = least_long.cpu_ms / (least_floor.cpu_ms + 1.1 * least_in_process);
  state.counters["game_x_long"] = least_game_long.cpu_ms / least_long.cpu_ms;
  state.counters["floor_wall_ms"] = least_floor.wall_ms;
  state.counters["long_wall_ms"] = least_long.wall_ms;
  state.counters["game_long_wall_ms"] = least_game_long.wall_ms;
  state.counters["game_x_long_wall"] = least_game_long.wall_ms / least_long.wall_ms;
  state.counters["long_peak_rss_kb"] = double(peak_resident_kb({r.verifier, "-all", r.long_file}));
  state.counters["game_long_peak_rss_kb"] = double(peak_resident_kb({r.game, "-check", "-all", r.long_file}));
  state.counters["floor_peak_rss_kb"] = double(peak_resident_kb({r.floor, r.long_file}));
  state.counters["long_ticks"] = double(r.long_ticks);
  state.counters["short_ticks"] = double(r.short_ticks);
}
BENCHMARK(BM_CheckProcessAgainstFloor)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand bot games of 5,000 to 10,000 ticks, as a server's day of uploads.
struct bulk_replays {
  std::string folder;
  std::vector<std::string> files;
  int64_t ticks = 0;
};

const bulk_replays &bulk() {
  static bulk_replays b = [] {
    bulk_replays out;
    const bench_replays &r = replays();
    if (!r.ready) return out;
    out.folder = r.folder + "/uploads";
    std::filesystem::create_directories(out.folder);
    // The bot stops somewhere in the range; the idle player then falls within the limit.
    for (int32_t seed = 1; seed < 5000 && out.files.size() < 1000; seed++) {
      int64_t ticks = 0;
      const int64_t stop = 4800 + (seed * 7919) % 4800;
      const std::string file = record_bot_game(out.folder + "/game-" + std::to_string(seed) + ".skr",
                                               {1, 1, 5, 1, 1, 1}, stop, ticks, seed % 32768);
      if (file.empty()) continue;
      if (ticks < 5000 || ticks > 10000) {
        std::filesystem::remove(file);
        continue;
      }
      out.files.push_back(file);
      out.ticks += ticks;
    }
    return out;
  }();
  return b;
}

// The thousand games in one call of the verifier (-tiny, as a server asks), and the folder through
// the README's xargs line on every core. checks_per_core_s is checks per second of processor time.
void BM_CheckBulk(benchmark::State &state) {
  const bulk_replays &b = bulk();
  if (b.files.size() < 1000) {
    state.SkipWithError("could not record a thousand games of 5,000 to 10,000 ticks");
    return;
  }
  std::vector<std::string> args = {replays().verifier, "-tiny"};
  args.insert(args.end(), b.files.begin(), b.files.end());
  const std::string xargs = "find '" + b.folder + "' -name '*.skr' -print0 | xargs -0 -r -n 64 -P \"$(nproc)\" '" +
                            replays().verifier + "' -tiny -names";
  process_cost least{1e9, 1e9}, least_xargs{1e9, 1e9};
  for (auto _ : state) {
    process_cost c, x;
    if (!run_process(args, &c) || !run_process({"/bin/sh", "-c", xargs}, &x)) {
      state.SkipWithError("skyhop-check failed");
      return;
    }
    least.cpu_ms = std::min(least.cpu_ms, c.cpu_ms);
    least.wall_ms = std::min(least.wall_ms, c.wall_ms);
    least_xargs.wall_ms = std::min(least_xargs.wall_ms, x.wall_ms);
  }
  const double n = double(b.files.size());
  state.counters["games"] = n;
  state.counters["mean_ticks"] = double(b.ticks) / n;
  state.counters["one_call_cpu_ms"] = least.cpu_ms;
  state.counters["checks_per_core_s"] = n / (least.cpu_ms / 1e3);
  state.counters["one_call_per_s"] = n / (least.wall_ms / 1e3);
  state.counters["xargs_per_s"] = n / (least_xargs.wall_ms / 1e3);
  state.counters["cores"] = double(sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_CheckBulk)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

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
