/*
 * Plays a replay through the game rules in check mode. A session callback collects each tick's
 * combos and runs into a check_record, which is then built as a report string or written to a
 * stream.
 */
#include "check/check_run.h"

#include "game/new_game.h"
#include "replay/play_session.h"
#include "replay/replay_game.h"

check_run_stats play_replay_check(replay &r, check_record &record, const check_bounds &bounds) {
  record.rep = &r;
  play_session session(play_mode::check);
  session.events.check_user = &record;
  session.events.check = [](void *user, const tick_events &ev) { check_add_tick(*static_cast<check_record *>(user), ev); };
  new_game_setup setup;
  replay_playback_setup(r, setup);
  new_game_rules(*session.game, setup);
  session.start(&r);

  check_run_stats stats;
  for (;;) {
    // Playback replaces the live input; nothing is read in a check.
    const bool over = session.step(0).over;
    stats.ticks = session.ticks;
    if (over) {
      stats.died = true;
      break;
    }
    // The loop stops at the player's death, at too many ticks past the end of the recorded stream,
    // or at the tick limit. The last two leave the record unfinished, so it never matches.
    if (session.ticks_after_stream > bounds.ticks_after_stream) break;
    if (session.ticks >= bounds.tick_limit) break;
  }
  fill_check_record(record, results_of_game(*session.game));
  record.unfinished = !stats.died;
  return stats;
}

std::string check_replay(replay &r, const report_options &options) {
  check_record record;
  play_replay_check(r, record);
  return build_check_report(record, options);
}

bool write_replay_check(replay &r, const report_options &options, std::FILE *stream) {
  check_record record;
  play_replay_check(r, record);
  return write_check_report(record, options, stream);
}
