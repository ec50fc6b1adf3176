// The replay viewer's fast-forward and skip-ahead, and the frames they leave out.
#include <gtest/gtest.h>

#include "play/viewer.h"

namespace {

TEST(Viewer, RightFastForwardsWhileHeld) {
  viewer_state v;
  viewer_speed_step(v, true, false, true, 5, 300);
  viewer_speed_step(v, true, false, true, 5, 300);
  EXPECT_EQ(v.fast_forward, 2);
  EXPECT_EQ(frame_divisor(v), 4);
  viewer_speed_step(v, false, false, true, 5, 300);
  EXPECT_EQ(v.fast_forward, 0);
  EXPECT_EQ(frame_divisor(v), 1);
}

TEST(Viewer, UpSkipsToTheNextHundredButNeverIntoTheLastTenFloors) {
  struct Case {
    int32_t floor, replay_floor;
    int skip;
    int32_t target;
  } cases[] = {
      {5, 300, 1, 100},
      {100, 300, 1, 200},
      {199, 300, 1, 200},
      {250, 300, 1, 290},  // lowered to ten floors before the end
      {290, 300, 0, -1},   // already there: nothing
      {295, 300, 0, -1},
      {0, 10, 0, -1},      // a replay that ends within ten floors
  };
  for (const Case &c : cases) {
    viewer_state v;
    v.fast_forward = 3;
    viewer_speed_step(v, false, true, true, c.floor, c.replay_floor);
    EXPECT_EQ(v.skip_ahead, c.skip) << c.floor;
    EXPECT_EQ(v.target_floor, c.target) << c.floor;
    EXPECT_EQ(frame_divisor(v), c.skip ? 32 : 1) << c.floor;
  }
}

TEST(Viewer, ASkipRunsOnAfterUpIsReleasedUntilTheTargetOrDeath) {
  viewer_state v;
  viewer_speed_step(v, false, true, true, 40, 500);
  ASSERT_EQ(v.target_floor, 100);
  viewer_speed_step(v, false, false, true, 60, 500);
  EXPECT_EQ(v.skip_ahead, 1);
  // Right ends a running skip and fast-forwards instead.
  viewer_speed_step(v, true, false, true, 70, 500);
  EXPECT_EQ(v.skip_ahead, 0);
  EXPECT_EQ(v.fast_forward, 1);

  v = viewer_state{};
  viewer_speed_step(v, false, true, true, 40, 500);
  viewer_speed_step(v, false, false, true, 100, 500);
  EXPECT_EQ(v.skip_ahead, 0);
  EXPECT_EQ(v.target_floor, -1);

  v = viewer_state{};
  viewer_speed_step(v, false, true, true, 40, 500);
  viewer_speed_step(v, false, false, false, 60, 500);
  EXPECT_EQ(v.skip_ahead, 0);
  viewer_speed_step(v, false, true, true, 40, 500);
  viewer_speed_step(v, false, true, false, 60, 500);  // Up held after death stops it too
  EXPECT_EQ(v.skip_ahead, 0);
  EXPECT_EQ(v.target_floor, -1);
}

}  // namespace
