/*
 * Turns the viewer's keys into per-tick state: viewer_speed_step starts or carries on fast-forward
 * and floor skips, viewer_move_step picks forward, rewind, hold or skip back and cancels any
 * speed-up, and frame_divisor reads that state to thin the drawn frames.
 */
#include "play/viewer.h"

namespace {

constexpr int32_t SKIP_STEP = 100;   // a skip runs to the next multiple of this
constexpr int32_t SKIP_MARGIN = 10;  // and stops this many floors before the replay's end

}  // namespace

void viewer_speed_step(viewer_state &v, bool right, bool up, bool player_alive, int32_t floor,
                       int32_t replay_floor) {
  if (right) {
    v.fast_forward++;
    v.skip_ahead = 0;
  } else {
    v.fast_forward = 0;
  }

  const int32_t last_target = replay_floor - SKIP_MARGIN;
  if (up && player_alive) {
    if (floor < last_target) {
      v.skip_ahead++;
      v.fast_forward = 0;
      // Rounds up to the next hundred: floor 234 aims at 300 and floor 300 at 400; with
      // replay_floor 350 the cap is 340, so from 300 the target becomes 340.
      v.target_floor = (floor + SKIP_STEP) / SKIP_STEP * SKIP_STEP;
      if (v.target_floor > last_target) v.target_floor = last_target;
    } else {
      v.skip_ahead = 0;
      v.target_floor = -1;
    }
  } else if (up) {
    v.skip_ahead = 0;
    v.target_floor = -1;
  } else if (floor >= v.target_floor || !player_alive) {
    v.skip_ahead = 0;
    v.target_floor = -1;
  }
}

viewer_move viewer_move_step(viewer_state &v, bool left, bool forward, bool down, int64_t tick,
                             int64_t skip_target) {
  // True only on the tick Down goes down, so holding it skips once.
  const bool tapped = down && !v.down_held;
  v.down_held = down;
  viewer_move move = viewer_move::forward;
  if (left && !forward) {
    move = tick > 0 ? viewer_move::back : viewer_move::hold;
    v.rewind = move == viewer_move::back ? v.rewind + 1 : 0;
  } else {
    v.rewind = 0;
    if (tapped && skip_target >= 0) move = viewer_move::skip_back;
  }
  if (move == viewer_move::skip_back) v.skipped_to = skip_target;
  if (move != viewer_move::forward) {
    v.fast_forward = 0;
    v.skip_ahead = 0;
    v.target_floor = -1;
    v.position_shown = POSITION_LINGER;
  }
  return move;
}

int64_t skip_back_from(const viewer_state &v, int64_t tick) {
  // With skipped_to 500, tick 560 reckons from 500 and tick 620 from itself.
  if (v.skipped_to >= 0 && tick >= v.skipped_to && tick - v.skipped_to < SKIP_AGAIN_TICKS) return v.skipped_to;
  return tick;
}

void viewer_forward_tick(viewer_state &v) {
  if (v.position_shown > 0) v.position_shown--;
}

int frame_divisor(const viewer_state &v) {
  if (v.skip_ahead) return 32;
  if (v.fast_forward || v.rewind) return 4;
  return 1;
}
