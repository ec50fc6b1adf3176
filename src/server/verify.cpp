/*
 * Turns uploaded bytes into a verdict in a fixed order: parse the file, replay its inputs under
 * default check bounds, compare the claimed results with the replayed ones, then copy the cleaned
 * name and comment, settings, seed and tick count into the run. Each failure returns early with
 * error and detail set and ok left false.
 */
#include "server/verify.h"

#include "check/check.h"
#include "check/check_run.h"
#include "replay/replay.h"
#include "server/text.h"

verdict verify_replay(const uint8_t *data, std::size_t size) {
  verdict v;
  replay_ptr r(replay_from_bytes(data, size));
  if (!r) {
    v.error = "bad_file";
    v.detail = "not a replay the game can have written (format, length, rules settings or check value)";
    return v;
  }
  check_record record;
  record.rep = r.get();
  const check_run_stats stats = play_replay_check(*r, record, check_bounds{});
  if (record.unfinished) {
    v.error = "unfinished";
    v.detail = "the player was still alive when the check's tick limit ran out";
    return v;
  }
  if (const int wrong = count_mismatches(claimed_results(*r), record.actual); wrong != 0) {
    v.error = "mismatch";
    v.detail = std::to_string(wrong) + " of the fifteen claimed results differ from the game the inputs play";
    return v;
  }
  verified_run &run = v.run;
  run.name = clean_text(r->name, sizeof r->name);
  run.comment = clean_text(r->comment, sizeof r->comment);
  // The test comes after cleaning, so a name made only of blanks or dropped characters is rejected
  // as well.
  if (run.name.empty()) {
    v.error = "bad_name";
    v.detail = "the replay carries no player name";
    return v;
  }
  run.results = record.actual;
  run.settings = {r->floor_shrink, r->floor_size, r->start_speed, r->speed_increase, r->gravity, r->rejump};
  run.seed = r->seed;
  run.ticks = stats.ticks;
  v.ok = true;
  return v;
}
