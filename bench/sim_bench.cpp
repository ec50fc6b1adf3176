// Simulation speed: ticks per second of the rules over a long recorded bot game, as the replay
// check runs them (no particles, no sound events) and as a live game runs them (stars on).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/bot.h"
#include "game/new_game.h"
#include "game/tick.h"

namespace {

struct recorded_game {
  game_state start;
  std::vector<uint8_t> inputs;
};

// One long bot game, played once; the benchmarks replay its inputs.
const recorded_game &bot_game() {
  static const recorded_game game = [] {
    recorded_game r;
    r.start.options.check_mode = 1;
    new_game_setup setup;
    setup.now_seconds = 1700000000u;
    new_game_rules(r.start, setup);
    start_play(r.start);
    game_state g = r.start;
    for (int t = 0; t < 60000; ++t) {
      r.inputs.push_back(bot_input(g));
      run_loop_iteration(g, r.inputs.back(), false);
      if (g.player.death_timer != 0) break;
    }
    return r;
  }();
  return game;
}

void run_game(benchmark::State &state, bool particles) {
  const recorded_game &rec = bot_game();
  game_state start = rec.start;
  start.options.check_mode = particles ? 0 : 1;
  start.options.stars = STARS_LOTS;
  int64_t ticks = 0;
  for (auto _ : state) {
    game_state g = start;
    for (uint8_t f : rec.inputs) {
      begin_loop_iteration(g);
      simulation_tick(g, f);
    }
    benchmark::DoNotOptimize(g.player.floor);
    ticks += static_cast<int64_t>(rec.inputs.size());
  }
  state.SetItemsProcessed(ticks);
  state.counters["game_ticks"] = static_cast<double>(rec.inputs.size());
}

void BM_SimulationTick_ParticlesOff(benchmark::State &state) { run_game(state, false); }
void BM_SimulationTick_ParticlesOn(benchmark::State &state) { run_game(state, true); }

void BM_BotInput(benchmark::State &state) {
  const recorded_game &rec = bot_game();
  game_state g = rec.start;
  size_t t = 0;
  for (auto _ : state) {
    if (t == rec.inputs.size()) {
      g = rec.start;
      t = 0;
    }
    benchmark::DoNotOptimize(bot_input(g));
    run_loop_iteration(g, rec.inputs[t++], false);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SimulationTick_ParticlesOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulationTick_ParticlesOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BotInput);
