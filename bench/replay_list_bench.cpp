// Opening the replay browser on a full folder: 1024 replay files listed and sorted by name and by
// each value column (each file's header read once per sort), and the browser's first tick on it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "replay/replay.h"
#include "replays/replay_browser.h"
#include "replays/replay_list.h"

namespace fs = std::filesystem;

namespace {

// Removed when the benchmark program ends.
struct temp_folder {
  std::string path;
  ~temp_folder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// 1024 small replays with scattered scores, floors and combos, made once per run.
const std::string &full_folder() {
  static temp_folder made;
  std::string &folder = made.path;
  if (!folder.empty()) return folder;
  folder = (fs::temp_directory_path() / ("skyhop-bench-replays-" + std::to_string(getpid()))).string() + "/";
  fs::create_directories(folder);
  for (int i = 0; i < BROWSER_CAPACITY; i++) {
    replay_ptr r(replay_create(2));
    std::snprintf(r->name, sizeof r->name, "Player%d", i % 37);
    r->score = (i * 7919) % 100000, r->floor = (i * 104729) % 1000, r->combo = (i * 31) % 500;
    r->floor_shrink = 1, r->floor_size = 1, r->start_speed = 5, r->speed_increase = 1, r->gravity = 1;
    r->entries[0] = {0x02, 40};
    r->entries[1] = {REPLAY_END_MARK, 0};
    char name[32];
    std::snprintf(name, sizeof name, "game_%04d.skr", (i * 613) % BROWSER_CAPACITY);
    save_replay(folder, name, *r, 2, true);
  }
  return folder;
}

void BM_ScanAndSortFullFolder(benchmark::State &state) {
  const std::string &folder = full_folder();
  const int column = int(state.range(0));
  browser_list list;
  for (auto _ : state) {
    scan_replay_folder(folder, column, list);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["entries"] = double(list.size());
}
BENCHMARK(BM_ScanAndSortFullFolder)->Arg(SORT_NAME)->Arg(SORT_SCORE)->Arg(SORT_COMBO)->Arg(SORT_FLOOR)
    ->Unit(benchmark::kMillisecond);

// What the player waits for when the browser opens on a full folder: its first tick lists and
// sorts the folder and loads the selected file.
void BM_BrowserFirstTick(benchmark::State &state) {
  const std::string &folder = full_folder();
  const int column = int(state.range(0));
  for (auto _ : state) {
    replay_browser_state s = replay_browser_open(folder, column, 14);
    s.selection = 2;  // a file, so it is loaded and verified as well
    replay_browser_step(s, screen_input{});
    benchmark::DoNotOptimize(s.loaded.get());
  }
}
BENCHMARK(BM_BrowserFirstTick)->Arg(SORT_NAME)->Arg(SORT_SCORE)->Unit(benchmark::kMillisecond);

}  // namespace
