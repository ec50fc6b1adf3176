// Seeking in a viewed replay: back, forward, a tick at a time or to the start of a hundred floors.
// A viewed game is a pure function of its replay and its tick, so any tick can be had again by
// playing on from an earlier copy of the whole session. The seeker keeps such a copy every
// SEEK_INTERVAL ticks while the game plays forward and re-simulates from the nearest one, with
// nothing heard or counted; the replay's stream is never changed. A session that seeks paces its
// animation on its own ticks (play_session::pace empty), or the copies would not play on alike.
//
//   play_session s(play_mode::viewing);
//   ... new_game_rules, s.start(&rec) ...
//   replay_seeker k;
//   seeker_start(k, s, rec);          // the headless pass: end tick and the hundreds' first ticks
//   seeker_step(k, s, 0);             // instead of s.step: forward, keeping copies
//   seek_to(k, s, s.ticks - 1);       // one tick back
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/check_run.h"
#include "game/game_state.h"
#include "replay/play_session.h"
#include "replay/play_view.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

// Ticks between two copies of the session: 2 s of game, 14 kB a copy. A seek re-simulates at most
// this many ticks less one.
inline constexpr int64_t SEEK_INTERVAL = 100;

// What the session is at one tick: everything a step reads or moves on.
struct session_snapshot {
  game_state game;
  replay_driver driver;
  play_view view;
  int64_t ticks = 0;
  int64_t ticks_after_stream = 0;
};

// What one headless pass over the replay finds before it is shown.
struct replay_timeline {
  int64_t end_tick = 0;  // the tick the viewed game ends at (the player found dead), or where the
                         // check's limits would stop a player who never dies
  // hundreds[k]: the first tick at which the player's floor is at least 100 k; hundreds[0] is the
  // start, tick 0.
  std::vector<int64_t> hundreds{0};
};

// The pass: the replay played as the check plays it, nothing else.
replay_timeline scan_replay(const replay &r, const check_bounds &bounds = {});

// Where Down goes back to from `tick` with the player on `floor`: the first tick of the hundred
// the floor is in, or of the hundred below when the game is already there or before it; -1 at
// the start (nothing to go back to).
int64_t skip_back_tick(const replay_timeline &t, int32_t floor, int64_t tick);

struct replay_seeker {
  replay_timeline timeline;
  std::vector<session_snapshot> snapshots;  // snapshots[k]: the session at tick k * SEEK_INTERVAL
  // The furthest tick played. A tick's tallies (the profile's counters, the check's combos and
  // runs) reach the sink the first time it is played only, so the viewer counts each jump once
  // however often it is watched, and a check of a seeking session reports as a straight one.
  int64_t furthest = 0;
};

// After the session's start: the pass over its replay, and the copy of tick 0.
void seeker_start(replay_seeker &k, const play_session &s, const replay &r);

// One step forward, as play_session::step (which it calls), keeping a copy at every interval.
play_step seeker_step(replay_seeker &k, play_session &s, uint8_t flags);

// Puts the session at `tick` (from 0): from the nearest copy at or before it, or from where the
// session stands when that is nearer, stepping on with the sink silent. A tick past the end of
// the game is taken as the end. Returns the tick reached.
int64_t seek_to(replay_seeker &k, play_session &s, int64_t tick);

// Memory the copies take, in bytes.
std::size_t seeker_bytes(const replay_seeker &k);
