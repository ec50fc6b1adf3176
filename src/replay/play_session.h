// One game being played, one loop iteration at a time: the game, its replay driver and the loop
// counters. The replay check, skr-record and the live and viewing loops all run a game through
// a session; those loops add only pacing, drawing, sound, pauses and the viewer's keys around
// step(). A session stays where it was made (the game's input hook points at its driver).
//
//   play_session s(play_mode::check);          // set the mode before new_game_rules reads it
//   new_game_rules(*s.game, setup);             // a live game: its chores between the two steps
//   s.start(&the_replay);                       // the recording, or the replay to play
//   while (!s.step(flags).over) {}              // a loop may run several steps per frame
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "game/game_state.h"
#include "replay/play_view.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

// How the game is driven, and when it is over.
enum class play_mode {
  live,     // the player's input is recorded; over once death_timer is above 100 after a tick,
            // so the falling character is shown for 13 more ticks
  viewing,  // a stored replay drives the game; over at the end of the tick the player is dead in
  check,    // as viewing, with nothing shown: the rules leave out every cosmetic effect
};

// Where a tick's events go; every target is optional.
struct play_event_sink {
  // The replay check: a tick with rewarded combos (ev.combos) or runs of equal steps (ev.runs).
  // The check's run points it at its record; the session itself knows no check.
  void (*check)(void *user, const tick_events &ev) = nullptr;
  void *check_user = nullptr;
  // The player's tallies: a tick with jumps (ev.jumps) or combo ratings (ev.rating_levels, which
  // the rules report only in a live standard game). The live loop folds them into the profile;
  // the session itself keeps no player's record.
  void (*tallies)(void *user, const tick_events &ev) = nullptr;
  void *tally_user = nullptr;
  // The sound layer: each sound event of the tick, in order.
  void (*sound)(void *user, const sound_event &e) = nullptr;
  // The sound layer's reference music voice: its play position in samples, or -1 when it has
  // none. Read once per step of a shown game, before the timing sample.
  int32_t (*music_position)(void *user) = nullptr;
  void *sound_user = nullptr;  // passed to the two above
};

// Hands one tick's events to the targets of the sink.
void deliver_tick_events(const tick_events &ev, const play_event_sink &sink);

// What one step did. The two flags are 0 or 1 in whole words, as the tick's events hold them: a
// pair of bools beside the two counters made the compiler assemble the returned registers
// through memory in halves, a stall in every step of a check.
struct play_step {
  int32_t death_timer_after_tick = 0;  // read between the tick and the animation step
  int32_t shake_offset = -1;           // 0..7 while the screen shakes, -1 otherwise
  int32_t died = 0;                    // 1: the player died in this tick (a live loop notes the time)
  int32_t over = 0;                    // 1: by the mode's rule the game ends after this step
};

struct play_session {
  explicit play_session(play_mode mode);
  play_session(const play_session &) = delete;
  play_session &operator=(const play_session &) = delete;

  // After new_game_rules: attaches the replay (the recording of a live game, or the replay a
  // viewed or checked game plays), clears a recording's timing samples, starts play and opens
  // the timing window (a loop reopens it after every pause).
  void start(replay *rec);
  // One loop iteration: the loop counters, the music position, a live game's timing sample,
  // the tick with its shake and animation step, the view step, then the tick's events to the
  // sink. flags is the live input of the tick (playback replaces it). What the step leaves is
  // what a frame drawn now shows; drawing it changes nothing.
  play_step step(uint8_t flags);

  bool alive() const { return game->player.death_timer == 0; }

  const play_mode mode;
  std::unique_ptr<game_state> game;
  replay_driver driver;          // the replay recorded or played (not owned) and its position
  play_view view;                // what the play screen shows besides the game (not in a check)
  play_event_sink events;
  timing_window window;          // the timing samples' window (only a live game takes samples)
  // The clocks of the timing samples; empty: the real ones (read_timing_clocks).
  timing_clocks (*clocks)(const play_session &s) = nullptr;
  // The counter the animation is paced on (+1 a step, every 10th advances the animation
  // counter). Empty: the session's own ticks. The live loop points it at the per-second
  // simulation counter, which its timer clears.
  std::atomic<int> *pace = nullptr;
  int64_t ticks = 0;               // steps run since start
  int64_t ticks_after_stream = 0;  // playback: steps run since the replay's stream ran out
};
