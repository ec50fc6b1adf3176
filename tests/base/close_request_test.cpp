// The close request as the loops see it: run_screen stops before the next step and waits no
// more, the real sleeping wait is woken by the request, the three signals raise it, and the
// loading screen's hold ends with it.
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <mutex>
#include <thread>

#include <signal.h>

#include "app/startup.h"
#include "base/close_request.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "ui/screen.h"

namespace {

struct counts {
  int samples = 0, yields = 0, presents = 0;
  int close_at_sample = -1;  // the sample at which the request comes (1 for the first)
};

frame_driver counting(counts &c) {
  frame_driver d;
  d.user = &c;
  d.sample = [](void *user, controls &, int, tick_keys &) {
    auto &k = *static_cast<counts *>(user);
    if (++k.samples == k.close_at_sample) request_close();
  };
  d.yield = [](void *user) {
    static_cast<counts *>(user)->yields++;
    tick_callback();
  };
  d.present = [](void *user, BITMAP *) { static_cast<counts *>(user)->presents++; };
  return d;
}

class CloseRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    withdraw_close_request();
    saved_back_buffer_ = back_buffer;
    back_buffer = create_bitmap(640, 480);
    ASSERT_NE(back_buffer, nullptr);
  }
  void TearDown() override {
    restore_frame_driver();
    withdraw_close_request();
    destroy_bitmap(back_buffer);
    back_buffer = saved_back_buffer_;
    ticks = 0;
  }
  BITMAP *saved_back_buffer_ = nullptr;
};

// A screen that never ends by itself ends with the request: the step that saw it finishes its
// tick, no step and no wait come after it. A request made before the screen starts runs no step.
TEST_F(CloseRequest, RunScreenStopsBeforeTheNextStepAndWaitsNoMore) {
  const struct {
    int close_at_sample, steps, yields;
  } cases[] = {{3, 3, 2}, {1, 1, 0}, {0, 0, 0}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.close_at_sample);
    withdraw_close_request();
    counts c;
    c.close_at_sample = k.close_at_sample;
    if (k.close_at_sample == 0) request_close();
    install_frame_driver(counting(c));
    int steps = 0;
    run_screen({nullptr, 0, nullptr},
               [&steps](const screen_input &) {
                 steps++;
                 return screen_next::go_on;
               },
               [](BITMAP *) {});
    restore_frame_driver();
    EXPECT_EQ(steps, k.steps);
    EXPECT_EQ(c.samples, k.steps);
    EXPECT_EQ(c.yields, k.yields) << "no wait for the clock once closing";
    EXPECT_TRUE(close_requested());
  }
}

// Ends the test program, as a failure, when the scope it guards is still running after its time:
// a wait that is never woken would otherwise hold the whole run until the runner's timeout.
class watchdog {
 public:
  explicit watchdog(std::chrono::seconds limit, const char *what)
      : thread_([this, limit, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: %s still hangs after %d s\n", what, int(limit.count()));
            std::_Exit(1);
          }
        }) {}
  ~watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// The real wait sleeps on the tick counter; the request wakes it without the timer.
TEST_F(CloseRequest, TheRequestWakesTheRealSleepingWait) {
  const watchdog bound(std::chrono::seconds(10), "CloseRequest.TheRequestWakesTheRealSleepingWait");
  restore_frame_driver();
  begin_frame();
  std::atomic<bool> woke{false};
  std::thread loop([&woke] {
    wait_tick();
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woke.load()) << "nothing moved the clock, so the loop sleeps";
  request_close();
  for (int i = 0; i < 200 && !woke.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(woke.load()) << "the request did not wake the wait";
  if (!woke.load()) tick_callback();  // let the thread end so the test can report
  loop.join();
  // Once closing, no wait sleeps at all.
  begin_frame();
  wait_tick();
  await_tick();
  next_tick();
}

// SIGTERM, SIGHUP and SIGINT raise the request instead of ending the process.
TEST_F(CloseRequest, TheThreeSignalsRaiseTheRequest) {
  struct sigaction old[3];
  const int signals[3] = {SIGTERM, SIGHUP, SIGINT};
  for (int i = 0; i < 3; i++) sigaction(signals[i], nullptr, &old[i]);
  install_close_handlers();
  for (const int sig : signals) {
    SCOPED_TRACE(sig);
    withdraw_close_request();
    ASSERT_EQ(raise(sig), 0);
    EXPECT_TRUE(close_requested());
  }
  for (int i = 0; i < 3; i++) sigaction(signals[i], &old[i], nullptr);
}

// The loading screen's hold ends at once: its clock does not move while closing.
TEST_F(CloseRequest, TheLoadingHoldEndsAtOnce) {
  static int rests = 0;
  rests = 0;
  request_close();
  const loading_hold_clock clock{[] { return rests >= 1000 ? 1000 : 0; }, [] { return false; }, [] { rests++; }};
  EXPECT_EQ(hold_loading_screen(clock), 0);
  EXPECT_EQ(rests, 0);
}

}  // namespace
