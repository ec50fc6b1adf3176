/*
 * Replays a recording in check mode from its own recorded settings and adds each tick's combos and
 * floor sequences to a check_record. When play stops, it fills the record with the game's final
 * results, and check_replay turns that record into a report.
 */
#include "play/check_run.h"

#include <memory>

#include "game/new_game.h"
#include "game/tick.h"
#include "play/replay_game.h"

check_run_stats play_replay_check(replay &r, check_record &record, const check_bounds &bounds) {
  record.rep = &r;
  auto g = std::make_unique<game_state>();
  g->options.check_mode = 1;
  replay_driver driver{&r, false, 0};
  attach_replay(*g, driver);
  new_game_setup setup;
  replay_playback_setup(r, setup);
  new_game_rules(*g, setup);
  // The loop's iteration counter paces only the animation; no timer clears it in a check.
  uint32_t iterations = 0;
  start_play(*g, iterations % 10 == 0);

  check_run_stats stats;
  int64_t after_stream = 0;
  uint8_t flags = 0;  // nothing was read before the check: the first tick's input stays 0
  for (;;) {
    iterations++;
    run_loop_iteration(*g, flags, iterations % 10 == 0);
    // Each tick's input flags are passed into the next iteration.
    flags = g->input_flags;
    stats.ticks++;
    const tick_events &ev = g->events;
    for (int32_t i = 0; i < ev.combo_count; i++)
      check_add_combo(record, ev.combos[std::size_t(i)].start_floor, ev.combos[std::size_t(i)].end_floor,
                      ev.combos[std::size_t(i)].floors);
    for (int32_t i = 0; i < ev.run_count; i++)
      check_add_sequence(record, ev.runs[std::size_t(i)].start_floor, ev.runs[std::size_t(i)].step,
                         ev.runs[std::size_t(i)].count);
    // A death or an end request counts as a finished run. The two other exits below leave
    // record.unfinished set.
    if (ev.end_game_request || g->player.death_timer != 0) {
      stats.died = true;
      break;
    }
    // after_stream counts ticks once the stream is spent: with ticks_after_stream set to 3, the
    // loop stops on the fourth tick that finds the stream ended.
    if (replay_stream_ended(r, driver.index) && ++after_stream > bounds.ticks_after_stream) break;
    if (stats.ticks >= bounds.tick_limit) break;
  }
  fill_check_record(record, results_of_game(*g));
  record.unfinished = !stats.died;
  return stats;
}

std::string check_replay(replay &r, const report_options &options) {
  check_record record;
  // No bounds are given here, so the declaration's default bounds apply.
  play_replay_check(r, record);
  return build_check_report(record, options);
}
