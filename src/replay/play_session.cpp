/*
 * Runs one game session tick by tick, driving game_state through a replay driver and a play view
 * and handing each tick's events to callback sinks; mode decides whether timing is sampled and how
 * the session ends. start must come before step: it attaches the replay, resets the counters and
 * opens the timing window that step feeds. Live play records timing samples into the replay and
 * ends once the death timer passes 100; other modes end on an end-game request or when the player
 * is no longer alive.
 */
#include "replay/play_session.h"

#include "game/tick.h"

void deliver_tick_events(const tick_events &ev, const play_event_sink &sink) {
  // Each callback runs only when set and when its events exist; the bitwise or tests two counts
  // for nonzero at once, and sounds go out one by one in array order.
  if (sink.check && (ev.combo_count | ev.run_count) != 0) sink.check(sink.check_user, ev);
  if (sink.tallies && (ev.jumps | ev.rating_count) != 0) sink.tallies(sink.tally_user, ev);
  if (sink.sound)
    for (int32_t i = 0; i < ev.sound_count; i++) sink.sound(sink.sound_user, ev.sounds[std::size_t(i)]);
}

namespace {

// Most ticks have no event to hand on.
bool has_events(const tick_events &ev) {
  return (ev.combo_count | ev.run_count | ev.jumps | ev.rating_count | ev.sound_count) != 0;
}

// A clocks callback on the session overrides read_timing_clocks.
timing_clocks clocks_now(const play_session &s) { return s.clocks ? s.clocks(s) : read_timing_clocks(); }

// The animation counter moves on every 10th value of the pace counter.
bool pace_step(play_session &s) {
  // Without a shared pace counter the session's own tick count decides; with one, the value after
  // this increment decides, so an old value of 9 gives 10 and steps.
  if (!s.pace) return s.ticks % 10 == 0;
  return (s.pace->fetch_add(1, std::memory_order_relaxed) + 1) % 10 == 0;
}

}  // namespace

play_session::play_session(play_mode m) : mode(m), game(std::make_unique<game_state>()) {
  game->options.check_mode = mode == play_mode::check ? 1 : 0;
}

void play_session::start(replay *rec) {
  driver = replay_driver{rec, mode == play_mode::live, 0};
  attach_replay(*game, driver);
  ticks = 0;
  ticks_after_stream = 0;
  // Live play over a replay drops its old timing samples before new ones are taken.
  if (mode == play_mode::live && rec) clear_timing_samples(*rec);
  view = new_play_view(game->player.anim_counter);
  // With a pace counter, play starts with an animation step only when its value is a multiple of
  // 10.
  start_play(*game, pace ? pace->load(std::memory_order_relaxed) % 10 == 0 : true);
  play_view_start(view, *game);
  // Check mode opens no timing window and, below, samples no music position.
  if (mode != play_mode::check) open_timing_window(window, clocks_now(*this), -1);
}

play_step play_session::step(uint8_t flags) {
  ticks++;
  const bool advance_anim = pace_step(*this);
  window.ticks++;
  window.music_ticks++;
  if (mode != play_mode::check && events.music_position) {
    const int32_t position = events.music_position(events.sound_user);
    if (position >= 0) sample_music_position(window, position);
  }
  // One sample per window, at exactly its 1000th tick, only while recording live, alive and past
  // scroll 100.
  if (mode == play_mode::live && driver.rec && game->map.scroll > 100 && alive() && window.ticks == 1000)
    take_timing_sample(*driver.rec, window, game->player.floor, clocks_now(*this));
  const loop_step_result r = run_loop_iteration(*game, flags, advance_anim);
  play_view_step(view, *game);
  if (has_events(game->events)) deliver_tick_events(game->events, events);
  // Counts ticks played after the recorded stream is used up.
  if (mode != play_mode::live && driver.rec && replay_stream_ended(*driver.rec, driver.index)) ticks_after_stream++;

  play_step out;
  out.death_timer_after_tick = r.death_timer_after_tick;
  out.shake_offset = r.shake_offset;
  out.died = game->events.player_died != 0;
  if (mode == play_mode::live)
    out.over = r.death_timer_after_tick > 100;
  else
    out.over = game->events.end_game_request != 0 || !alive();
  return out;
}
