// Seeking in a viewed replay of a bot's eleven-minute game (about 33,000 ticks): a seek from any
// tick to any other, the worst seek (to the tick before a copy, from far away), one tick back as
// Left held does it four times per timer tick, the headless pass at load, and the memory the
// copies take once the whole game has been watched. A seek must leave time in its 20 ms tick for
// the frame (BM_DrawPlayScreenOnly in draw_bench.cpp): the goal is 5 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "base/log.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "play/replay_seek.h"
#include "replay/play_session.h"
#include "replay/replay_recorder.h"

namespace {

struct watched {
  replay_ptr rec;
  std::unique_ptr<play_session> session;
  replay_seeker seeker;
  int64_t end = 0;
};

// The game watched once to its end, so that every copy is there, as after a first viewing.
watched &watched_game() {
  static watched w = [] {
    watched out;
    check_mode = 1;  // nothing of this goes to a log
    int64_t played = 0;
    // Wide floors and no speed-ups keep the bot climbing; after it stops the shaft takes it.
    recorded_game g = record_live_game(
        77, {0, 0, 5, 0, 1, 1}, "Bench",
        [&](const game_state &gs, uint8_t &flags) {
          if (played++ >= 32700) return false;
          flags = bot_input(gs);
          return true;
        },
        30000);
    if (!g.ended) return out;
    out.rec = std::move(g.rec);
    out.session = std::make_unique<play_session>(play_mode::viewing);
    new_game_setup setup;
    replay_playback_setup(*out.rec, setup);
    new_game_rules(*out.session->game, setup);
    out.session->start(out.rec.get());
    seeker_start(out.seeker, *out.session, *out.rec);
    while (!seeker_step(out.seeker, *out.session, 0).over) {}
    out.end = out.session->ticks;
    return out;
  }();
  return w;
}

void counters(benchmark::State &state, const watched &w) {
  state.counters["game_ticks"] = double(w.end);
  state.counters["copies_MB"] = double(seeker_bytes(w.seeker)) / (1024.0 * 1024.0);
  state.counters["copies"] = double(w.seeker.snapshots.size());
}

void BM_SeekAnywhere(benchmark::State &state) {
  watched &w = watched_game();
  if (!w.rec) {
    state.SkipWithError("the bot's game did not end");
    return;
  }
  std::mt19937 random(5);
  for (auto _ : state) {
    const int64_t to = int64_t(random() % uint64_t(w.end + 1));
    benchmark::DoNotOptimize(seek_to(w.seeker, *w.session, to));
  }
  counters(state, w);
}
BENCHMARK(BM_SeekAnywhere)->Unit(benchmark::kMicrosecond);

void BM_SeekWorst(benchmark::State &state) {
  watched &w = watched_game();
  if (!w.rec) {
    state.SkipWithError("the bot's game did not end");
    return;
  }
  int64_t k = 0;
  const int64_t copies = w.end / SEEK_INTERVAL;
  for (auto _ : state) {
    // From the far half of the game to a tick just before a copy: a copy put back and
    // SEEK_INTERVAL - 1 ticks played.
    state.PauseTiming();
    seek_to(w.seeker, *w.session, (k + copies / 2) % copies * SEEK_INTERVAL);
    state.ResumeTiming();
    benchmark::DoNotOptimize(seek_to(w.seeker, *w.session, (k % copies) * SEEK_INTERVAL + SEEK_INTERVAL - 1));
    k = (k + 7) % copies;
  }
  counters(state, w);
}
BENCHMARK(BM_SeekWorst)->Unit(benchmark::kMicrosecond);

void BM_SeekOneTickBack(benchmark::State &state) {
  watched &w = watched_game();
  if (!w.rec) {
    state.SkipWithError("the bot's game did not end");
    return;
  }
  seek_to(w.seeker, *w.session, w.end);
  for (auto _ : state) {
    if (w.session->ticks == 0) seek_to(w.seeker, *w.session, w.end);
    benchmark::DoNotOptimize(seek_to(w.seeker, *w.session, w.session->ticks - 1));
  }
  counters(state, w);
}
BENCHMARK(BM_SeekOneTickBack)->Unit(benchmark::kMicrosecond);

void BM_SeekPassAtLoad(benchmark::State &state) {
  watched &w = watched_game();
  if (!w.rec) {
    state.SkipWithError("the bot's game did not end");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(scan_replay(*w.rec).end_tick);
  state.counters["game_ticks"] = double(w.end);
}
BENCHMARK(BM_SeekPassAtLoad)->Unit(benchmark::kMillisecond);

}  // namespace
