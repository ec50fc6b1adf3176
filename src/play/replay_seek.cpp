#include "play/replay_seek.h"

#include "game/new_game.h"

replay_timeline scan_replay(const replay &r, const check_bounds &bounds) {
  replay_timeline t;
  play_session s(play_mode::check);
  new_game_setup setup;
  replay_playback_setup(r, setup);
  new_game_rules(*s.game, setup);
  // The pass only reads the stream; the session's driver takes a pointer that may change it.
  s.start(const_cast<replay *>(&r));
  for (;;) {
    const bool over = s.step(0).over != 0;
    // A combo may jump over a whole hundred: each hundred passed starts at this tick.
    while (s.game->player.floor >= 100 * int32_t(t.hundreds.size())) t.hundreds.push_back(s.ticks);
    if (over || s.ticks_after_stream > bounds.ticks_after_stream || s.ticks >= bounds.tick_limit) break;
  }
  t.end_tick = s.ticks;
  return t;
}

int64_t skip_back_tick(const replay_timeline &t, int32_t floor, int64_t tick) {
  int64_t k = floor < 0 ? 0 : floor / 100;
  if (k >= int64_t(t.hundreds.size())) k = int64_t(t.hundreds.size()) - 1;
  for (; k >= 0; k--)
    if (t.hundreds[std::size_t(k)] < tick) return t.hundreds[std::size_t(k)];
  return -1;
}

namespace {

session_snapshot take_snapshot(const play_session &s) {
  return session_snapshot{*s.game, s.driver, s.view, s.ticks, s.ticks_after_stream};
}

void put_back(play_session &s, const session_snapshot &c) {
  *s.game = c.game;
  s.driver = c.driver;
  attach_replay(*s.game, s.driver);  // the copy's hook may name another session's driver
  s.view = c.view;
  s.ticks = c.ticks;
  s.ticks_after_stream = c.ticks_after_stream;
}

void keep_snapshot(replay_seeker &k, const play_session &s) {
  if (s.ticks % SEEK_INTERVAL == 0 && s.ticks / SEEK_INTERVAL == int64_t(k.snapshots.size()))
    k.snapshots.push_back(take_snapshot(s));
}

}  // namespace

void seeker_start(replay_seeker &k, const play_session &s, const replay &r) {
  k.timeline = scan_replay(r);
  k.snapshots.clear();
  // Copies at every interval up to the end: reserved at once, so none is copied again on the way.
  k.snapshots.reserve(std::size_t(k.timeline.end_tick / SEEK_INTERVAL + 1));
  k.furthest = s.ticks;
  keep_snapshot(k, s);
}

namespace {

// One step; the tallies go to the sink only for a tick played for the first time, the sounds
// only when `audible`.
play_step step_once(replay_seeker &k, play_session &s, uint8_t flags, bool audible) {
  const play_event_sink kept = s.events;
  if (s.ticks < k.furthest) {
    s.events.check = nullptr;
    s.events.tallies = nullptr;
  }
  if (!audible) s.events.sound = nullptr;
  const play_step st = s.step(flags);
  s.events = kept;
  if (s.ticks > k.furthest) k.furthest = s.ticks;
  keep_snapshot(k, s);
  return st;
}

}  // namespace

play_step seeker_step(replay_seeker &k, play_session &s, uint8_t flags) { return step_once(k, s, flags, true); }

int64_t seek_to(replay_seeker &k, play_session &s, int64_t tick) {
  if (tick < 0) tick = 0;
  if (tick > k.timeline.end_tick) tick = k.timeline.end_tick;
  if (tick == s.ticks) return tick;
  if (!k.snapshots.empty() && (tick < s.ticks || tick - s.ticks >= SEEK_INTERVAL)) {
    std::size_t i = std::size_t(tick / SEEK_INTERVAL);
    if (i >= k.snapshots.size()) i = k.snapshots.size() - 1;
    if (tick < s.ticks || k.snapshots[i].ticks > s.ticks) put_back(s, k.snapshots[i]);
  }
  while (s.ticks < tick) step_once(k, s, 0, false);
  return s.ticks;
}

std::size_t seeker_bytes(const replay_seeker &k) {
  return k.snapshots.capacity() * sizeof(session_snapshot) +
         k.timeline.hundreds.capacity() * sizeof(int64_t);
}
