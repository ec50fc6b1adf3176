// The replay viewer's keys: fast-forward, skip ahead, rewind and skip back, and the frames they
// leave out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Key scripts through the move logic: one look per character, read before each tick. L Left,
// R Right, D Down, B Left with a forward key (Right or Up), X Left and Down together, . nothing.
// The replay starts at `tick`; a move back takes a tick off, a skip goes to `skip_target` (the
// same every look here, -1 for none), forward adds one. Expected: the moves as letters (f
// forward, b back, h hold, s skip back) and the ticks reached.
TEST(Viewer, LeftRewindsAndDownTappedSkipsBack) {
  const struct {
    const char *what;
    std::string keys;
    int64_t tick, skip_target;
    std::string moves;
    int64_t end_tick;
  } cases[] = {
      {"nothing held plays forward", "...", 10, 5, "fff", 13},
      {"Left held rewinds a tick per look", "LLLL.", 10, 5, "bbbbf", 7},
      {"Left at the start holds there", "LLL.", 2, 0, "bbhf", 1},
      {"a forward key keeps its meaning beside Left", "BB", 10, 5, "ff", 12},
      {"Down tapped skips once per press", "DDD.D", 300, 100, "sfffs", 100},
      {"Down with nothing to go back to plays on", "D.D", 0, -1, "fff", 3},
      {"Down pressed while rewinding is no tap once Left is let go", "XD", 10, 5, "bf", 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    viewer_state v;
    int64_t tick = c.tick;
    std::string moves;
    for (const char k : c.keys) {
      const bool left = k == 'L' || k == 'B' || k == 'X', forward = k == 'R' || k == 'B', down = k == 'D' || k == 'X';
      switch (viewer_move_step(v, left, forward, down, tick, c.skip_target)) {
        case viewer_move::forward:
          moves += 'f';
          tick++;
          break;
        case viewer_move::back:
          moves += 'b';
          tick--;
          break;
        case viewer_move::hold:
          moves += 'h';
          break;
        case viewer_move::skip_back:
          moves += 's';
          tick = c.skip_target;
          break;
      }
    }
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(tick, c.end_tick);
  }
}

// A second tap soon after a skip back is reckoned from where the first went, so it goes a
// hundred further although the replay played on between the taps.
TEST(Viewer, ASecondTapOfDownSoonAfterASkipIsReckonedFromWhereTheFirstWent) {
  viewer_state v;
  EXPECT_EQ(skip_back_from(v, 500), 500) << "no skip yet";
  ASSERT_EQ(viewer_move_step(v, false, false, true, 3000, 2500), viewer_move::skip_back);
  const struct {
    int64_t tick, from;
  } cases[] = {
      {2500, 2500},
      {2515, 2500},
      {2500 + SKIP_AGAIN_TICKS - 1, 2500},
      {2500 + SKIP_AGAIN_TICKS, 2500 + SKIP_AGAIN_TICKS},  // played on long enough: from here
      {2400, 2400},                                          // rewound before it
  };
  for (const auto &c : cases) EXPECT_EQ(skip_back_from(v, c.tick), c.from) << c.tick;
}

TEST(Viewer, RewindDrawsEveryFourthTickEndsTheFastMovesAndShowsThePositionForAWhile) {
  viewer_state v;
  viewer_speed_step(v, false, true, true, 40, 500);
  ASSERT_EQ(v.skip_ahead, 1);
  EXPECT_FALSE(position_line_shown(v)) << "playing forward shows no position";
  EXPECT_EQ(viewer_move_step(v, true, false, false, 50, 0), viewer_move::back);
  EXPECT_EQ(v.skip_ahead, 0);
  EXPECT_EQ(v.target_floor, -1);
  EXPECT_EQ(frame_divisor(v), 4);
  EXPECT_TRUE(position_line_shown(v));
  // Let go: it plays forward at once, drawing every tick, the position up for POSITION_LINGER
  // more ticks.
  EXPECT_EQ(viewer_move_step(v, false, false, false, 49, 0), viewer_move::forward);
  EXPECT_EQ(frame_divisor(v), 1);
  for (int i = 0; i < POSITION_LINGER; i++) {
    EXPECT_TRUE(position_line_shown(v)) << i;
    viewer_forward_tick(v);
  }
  EXPECT_FALSE(position_line_shown(v));
  // A skip back shows it too, and ends a fast-forward.
  v.fast_forward = 5;
  EXPECT_EQ(viewer_move_step(v, false, false, true, 900, 300), viewer_move::skip_back);
  EXPECT_EQ(v.fast_forward, 0);
  EXPECT_TRUE(position_line_shown(v));
}

}  // namespace
