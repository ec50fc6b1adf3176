// The replay viewer's speed and the frame skipping it causes. A shown replay plays at up to four
// ticks per timer tick while Right is held and skips ahead a hundred floors at a time with Up
// (never past ten floors before the replay's final floor). Its Space pause is a screen of its
// own, in play/pause_screen.h.
#pragma once

#include <cstdint>

struct viewer_state {
  int fast_forward = 0;     // ticks Right has been held; 0 when not fast-forwarding
  int skip_ahead = 0;       // ticks of the running skip; 0 when not skipping
  int32_t target_floor = -1;  // where the running skip stops; -1 for none
};

// Right and Up, read after the viewer's pause (so pressing either leaves the pause and starts at
// once). floor is the player's, replay_floor the replay's final floor.
void viewer_speed_step(viewer_state &v, bool right, bool up, bool player_alive, int32_t floor,
                       int32_t replay_floor);

// Only every divisor-th tick is drawn: 4 while fast-forwarding, 32 while skipping ahead.
int frame_divisor(const viewer_state &v);
