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

int frame_divisor(const viewer_state &v) {
  if (v.skip_ahead) return 32;
  if (v.fast_forward) return 4;
  return 1;
}
