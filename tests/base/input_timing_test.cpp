/*
 * Checks the timing globals and the display mode switch. The timer, statistics and focus callbacks
 * change counters shared with the main loop. wait_tick compares ticks with the count taken at
 * begin_frame. The statistics callback clears frames_drawn and sim_counter. take_focus_change
 * compares has_focus with last_focus. set_display and apply_display_mode run under the no-display
 * driver, where no mode can be set, so the tests read the log, standard error and is_windowed.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/display.h"
#include "base/frame_driver.h"
#include "base/log.h"
#include "base/timing.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

int yields = 0;
void one_tick_per_yield(void *) {
  yields++;
  tick_callback();
}

TEST(Timing, CallbacksAdvanceAndResetTheSharedCounters) {
  ticks = 5;
  frames_drawn = 7;
  sim_counter = 9;
  tick_callback();
  EXPECT_EQ(ticks, 6);
  statistics_callback();
  EXPECT_EQ(frames_drawn, 0);
  EXPECT_EQ(sim_counter, 0);
  EXPECT_EQ(ticks, 6) << "the statistics callback leaves ticks alone";
  focus_out_callback();
  EXPECT_EQ(has_focus, 0);
  focus_in_callback();
  EXPECT_EQ(has_focus, 1);
}

TEST(Timing, WaitTickYieldsUntilATickHasPassed) {
  frame_driver d;
  d.yield = one_tick_per_yield;
  install_frame_driver(d);
  yields = 0;
  begin_frame();
  wait_tick();
  // Starting from ticks 0 at begin_frame, one yield brings ticks to 1 and ends the wait.
  EXPECT_EQ(yields, 1);
  EXPECT_EQ(ticks, 1);
  // A frame that took longer than a tick does not wait at all.
  ticks = 3;
  wait_tick();
  EXPECT_EQ(yields, 1);
  restore_frame_driver();
}

TEST(Timing, FocusChangesAreReportedOnceEach) {
  has_focus = 1;
  last_focus = 1;
  // take_focus_change reports a difference between has_focus and last_focus once, then copies
  // has_focus into last_focus.
  EXPECT_EQ(take_focus_change(), FOCUS_SAME);
  focus_out_callback();
  EXPECT_EQ(take_focus_change(), FOCUS_LOST);
  EXPECT_EQ(last_focus, 0);
  EXPECT_EQ(take_focus_change(), FOCUS_SAME);
  // Regained and lost again between two looks: the music simply stays stopped.
  focus_in_callback();
  focus_out_callback();
  // has_focus is back at 0, equal to last_focus, so nothing is reported.
  EXPECT_EQ(take_focus_change(), FOCUS_SAME);
  focus_in_callback();
  EXPECT_EQ(take_focus_change(), FOCUS_REGAINED);
  EXPECT_EQ(last_focus, 1);
}

// The timer thread's increments must all arrive while the main thread polls.
TEST(Timing, TickCallbacksFromAnotherThreadAreNotLost) {
  ticks = 0;
  std::thread timer([] {
    for (int i = 0; i < 100000; i++) tick_callback();
  });
  while (ticks.load() < 100000) std::this_thread::yield();
  timer.join();
  EXPECT_EQ(ticks, 100000);
}

class DisplayInTempDir : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    log_start();
  }
  void TearDown() override {
    // Reset to -1, the value the other display tests start from.
    is_windowed = -1;
    InWorkDir::TearDown();
  }
};

// With the no-display driver neither mode can be set: the window falls back to full screen,
// the setting remembers that, and start-up fails with the message.
TEST_F(DisplayInTempDir, NoModeAtAllFailsAfterTheFallback) {
  // 0 asks for a window; after both modes fail it is set to -1, so the next start goes straight to
  // full screen.
  int32_t fullscreen = 0;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(set_display(fullscreen));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fullscreen, -1);
  EXPECT_EQ(log_body(),
            "Setting windowed mode 640x480\n *** failed\n"
            "Setting fullscreen mode 640x480\n *** failed\n");
  EXPECT_EQ(err, "Failed to set graphics mode.\n");
  EXPECT_EQ(is_windowed, -1);
}

TEST_F(DisplayInTempDir, SavedFallbackGoesStraightToFullScreen) {
  // Both -1, the saved fallback, and 1 skip the windowed attempt and are left unchanged.
  for (int32_t setting : {-1, 1}) {
    log_start();
    int32_t fullscreen = setting;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set_display(fullscreen));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fullscreen, setting);
    EXPECT_EQ(log_body(), "Setting fullscreen mode 640x480\n *** failed\n");
  }
}

TEST_F(DisplayInTempDir, MatchingModeChangesNothing) {
  const struct {
    int windowed;
    int32_t fullscreen;
  } cases[] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}, {-1, 1}};
  for (const auto &k : cases) {
    is_windowed = k.windowed;
    apply_display_mode(k.fullscreen);
    EXPECT_EQ(is_windowed, k.windowed);
  }
  EXPECT_EQ(log_body(), "");
}

}  // namespace
