// What the daily climb adds: the ghost's tick (its own game stepped once and drawn see-through
// into the picture) and the choice of the ghost at the start of a climb (a folder of 20 long
// replays of the day read, and the best one re-simulated). Goals: 0.3 ms a tick, 50 ms a choice.
#include <benchmark/benchmark.h>

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/log.h"
#include "game/bot.h"
#include "game/rules.h"
#include "media/character.h"
#include "play/daily.h"
#include "play/ghost.h"
#include "replay/replay_recorder.h"

namespace {

constexpr int64_t DAY = 1797120000;  // 2026-12-13 UTC

// A climb of the day that lasts: the player runs to and fro on the ground for `walk_ticks`
// (the shaft waits for the first climb), then the bot climbs until the speed beats it.
replay_ptr long_climb(int64_t walk_ticks, int64_t bot_ticks = 20000) {
  int64_t tick = 0;
  recorded_game g = record_live_game(
      daily_seed(DAY), classic_settings(1), "Bench",
      [&](const game_state &s, uint8_t &flags) {
        if (tick >= walk_ticks + bot_ticks) return false;
        flags = tick < walk_ticks ? ((tick / 40) % 2 ? 0x01 : 0x02) : bot_input(s);
        tick++;
        return true;
      },
      30000);
  return g.ended ? std::move(g.rec) : nullptr;
}

void start_library() {
  if (system_driver) return;
  const char *display = std::getenv("DISPLAY");
  // As the drawing benchmark starts it, whichever of the two runs first.
  if (display && *display && allegro_init() == 0) {
    set_color_depth(16);
    set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0);
  } else {
    install_allegro(SYSTEM_NONE, &errno, atexit);
  }
  set_color_depth(16);
}

struct ghost_scene {
  bool ready = false;
  std::vector<BITMAP *> frames;
  BITMAP *picture = nullptr;
  BITMAP *scratch = nullptr;
  replay_ptr climb;
};

ghost_scene &ghost_bench_scene() {
  static ghost_scene s;
  if (s.ready) return s;
  s.ready = true;
  check_mode = 1;  // no log file from the recorder
  start_library();
  for (int i = 0; i < CHARACTER_FRAME_COUNT; i++) {
    s.frames.push_back(create_bitmap_ex(16, 32, 48));
    clear_to_color(s.frames.back(), makecol(200, 100 + 8 * i, 50));
  }
  s.picture = create_bitmap_ex(16, 640, 480);
  const int size = ghost_scratch_size(s.frames.data());
  s.scratch = create_bitmap_ex(16, size, size);
  s.climb = long_climb(0);
  if (s.climb) s.climb->checksum = replay_checksum(*s.climb);  // as a saved file has it
  return s;
}

std::unique_ptr<ghost> fresh_ghost(const replay &r) {
  const std::vector<uint8_t> bytes = replay_to_bytes(r);
  return start_ghost(replay_ptr{replay_from_bytes(bytes.data(), bytes.size())});
}

// One live tick's worth of ghost: its game stepped, and the ghost drawn in the live view (the
// live view kept on it, so every tick draws the see-through character and its name).
void BM_DailyGhostTick(benchmark::State &state) {
  ghost_scene &s = ghost_bench_scene();
  if (!s.climb) {
    state.SkipWithError("the climb did not record");
    return;
  }
  std::unique_ptr<ghost> g = fresh_ghost(*s.climb);
  if (!g) {
    state.SkipWithError("the ghost did not start");
    return;
  }
  game_state live;
  const ghost_look look{s.frames.data(), font, s.scratch};
  int64_t restarts = 0;
  for (auto _ : state) {
    if (g->gone) {
      state.PauseTiming();
      g = fresh_ghost(*s.climb);
      restarts++;
      state.ResumeTiming();
    }
    ghost_step(*g);
    live.map.scroll = g->session->game->map.scroll;
    draw_ghost(s.picture, *g, live, look);
  }
  state.counters["ghost_restarts"] = double(restarts);
}
BENCHMARK(BM_DailyGhostTick)->Unit(benchmark::kMicrosecond);

struct daily_folder {
  std::string path;
  int64_t shortest_ticks = 0;
};

// 20 day-long climbs of the day's seed; `liars` of them (the best-claiming ones) claim 100 000
// points they never made, so each of those is re-simulated and refused before the true best.
std::vector<daily_folder> &made_folders() {
  static std::vector<daily_folder> made(21);
  return made;
}

const daily_folder &folder_of(int liars) {
  daily_folder &f = made_folders()[std::size_t(liars)];
  if (!f.path.empty()) return f;
  static std::vector<replay_ptr> climbs;
  if (climbs.empty())
    for (int i = 0; i < 20; i++) climbs.push_back(long_climb(25000 + 40 * i));
  f.path = (std::filesystem::temp_directory_path() / ("skyhop-daily-bench-" + std::to_string(liars))).string() + "/";
  std::filesystem::create_directories(f.path);
  f.shortest_ticks = INT64_MAX;
  for (int i = 0; i < 20; i++) {
    if (!climbs[std::size_t(i)]) continue;
    replay &r = *climbs[std::size_t(i)];
    f.shortest_ticks = std::min(f.shortest_ticks, replay_stream_ticks(r));
    const int32_t score = r.score;
    if (i < liars) r.score = 100000 + i;
    save_replay(f.path, "climb_" + std::to_string(i) + ".skr", r, r.entry_count, true);
    r.score = score;
  }
  return f;
}

void BM_DailyChooseGhost(benchmark::State &state) {
  check_mode = 1;
  const int liars = int(state.range(0));
  const daily_folder f = folder_of(liars);
  int32_t verified = 0;
  for (auto _ : state) {
    daily_choice c = choose_daily_ghost(f.path, daily_seed(DAY));
    if (!c.ghost) state.SkipWithError("no ghost chosen");
    verified = c.verified;
    benchmark::DoNotOptimize(c.score);
  }
  state.counters["files"] = 20;
  state.counters["replays_verified"] = verified;
  state.counters["shortest_stream_ticks"] = double(f.shortest_ticks);
  std::error_code ignored;
  std::filesystem::remove_all(f.path, ignored);
  made_folders()[std::size_t(liars)] = daily_folder{};
}
// 0: the usual folder, the best claim true; 19: every claim but the last a lie.
BENCHMARK(BM_DailyChooseGhost)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);

}  // namespace
