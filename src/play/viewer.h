// The replay viewer's keys and the frame skipping they cause. A shown replay plays at up to four
// ticks per timer tick while Right is held and skips ahead a hundred floors at a time with Up
// (never past ten floors before the replay's final floor); Left held runs it backward at up to
// four ticks per timer tick, and Down skips back to the start of a hundred floors. Its Space
// pause is a screen of its own, in play/pause_screen.h, where `,` and `.` step a tick at a time.
#pragma once

#include <cstdint>

struct viewer_state {
  int fast_forward = 0;     // ticks Right has been held; 0 when not fast-forwarding
  int skip_ahead = 0;       // ticks of the running skip; 0 when not skipping
  int32_t target_floor = -1;  // where the running skip stops; -1 for none
  int rewind = 0;           // ticks Left has rewound in a row; 0 when not rewinding
  bool down_held = false;   // Down was down at the last look: a tap skips back once
  int position_shown = 0;   // ticks the position line stays up after a move back or a step
  int64_t skipped_to = -1;  // the tick the last skip back went to; -1 for none
};

// A second tap of Down within this many ticks of a skip back goes a hundred further, as a player
// tapping twice means, though the replay played on between the taps: 2 s.
inline constexpr int64_t SKIP_AGAIN_TICKS = 100;

// The tick a skip back is reckoned from (skip_back_tick's tick): where the last skip went while
// the replay is still within SKIP_AGAIN_TICKS after it, otherwise the tick itself.
int64_t skip_back_from(const viewer_state &v, int64_t tick);

// Ticks the position line stays up after the last rewound tick, skip back or step: 2 s.
inline constexpr int POSITION_LINGER = 100;

// What a tick of the viewer does with the replay.
enum class viewer_move {
  forward,    // plays the next tick
  back,       // Left: one tick back
  hold,       // Left at the start: stays at tick 0
  skip_back,  // Down tapped: to the tick skip_target named
};

// Before the tick: Left held rewinds one tick (not with a forward key, Right or Up, which keeps
// its meaning; at the start of the replay it holds there); Down pressed, not held from the tick
// before, skips back to skip_target (skip_back_tick's answer; -1: nothing happens, the replay
// plays on). Either ends a running skip ahead and fast-forward.
viewer_move viewer_move_step(viewer_state &v, bool left, bool forward, bool down, int64_t tick,
                             int64_t skip_target);

// After a forward tick: the position line's linger counts down.
void viewer_forward_tick(viewer_state &v);

// The position line and the time show while rewinding, and for a while after a move back or a
// step in the pause.
inline bool position_line_shown(const viewer_state &v) { return v.rewind > 0 || v.position_shown > 0; }

// Right and Up, read after the viewer's pause (so pressing either leaves the pause and starts at
// once). floor is the player's, replay_floor the replay's final floor.
void viewer_speed_step(viewer_state &v, bool right, bool up, bool player_alive, int32_t floor,
                       int32_t replay_floor);

// Only every divisor-th tick is drawn: 4 while fast-forwarding or rewinding, 32 while skipping
// ahead.
int frame_divisor(const viewer_state &v);
