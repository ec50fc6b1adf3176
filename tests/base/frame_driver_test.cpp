#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/controls.h"
#include "base/frame_driver.h"
#include "base/timing.h"

namespace {

// The real driver reads the library's key array, which nothing else writes without a display.
class RealDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    restore_frame_driver();
    std::memset(const_cast<char *>(key), 0, KEY_MAX);
    controls_reset(c_);
  }
  void TearDown() override { std::memset(const_cast<char *>(key), 0, KEY_MAX); }
  controls c_;
};

TEST_F(RealDriver, SamplesRawKeysAndTheActionBitsTogether) {
  key[KEY_ESC] = 1;
  key[KEY_LEFT] = 1;
  key[KEY_F1] = 1;
  tick_keys keys = sample_input(c_);
  EXPECT_EQ(c_.input_flags, ACT_LEFT);
  EXPECT_TRUE(keys.down(KEY_ESC));
  EXPECT_TRUE(keys.down(KEY_LEFT));
  EXPECT_TRUE(keys.down(KEY_F1));
  EXPECT_EQ(keys.held.count(), 3u);
  EXPECT_EQ(keys.typed_count, 0) << "no keyboard is installed, so nothing was typed";

  keys = sample_input(c_, 1);
  EXPECT_EQ(c_.input_flags, 0) << "joystick only: the bound keys give no bits";
  EXPECT_TRUE(keys.down(KEY_ESC)) << "raw keys are read all the same";

  key[KEY_ESC] = 0;
  key[KEY_LEFT] = 0;
  key[KEY_F1] = 0;
  keys = sample_input(c_);
  EXPECT_EQ(c_.input_flags, 0);
  EXPECT_TRUE(keys.held.none()) << "a sample has no memory";
}

TEST(TickKeys, DownIsFalseOutsideTheScancodes) {
  tick_keys keys;
  keys.held.set();
  for (int scancode : {-1, tick_keys::SCANCODES, 100000}) EXPECT_FALSE(keys.down(scancode)) << scancode;
  EXPECT_TRUE(keys.down(0));
  EXPECT_TRUE(keys.down(tick_keys::SCANCODES - 1));
}

// A script: the flags of each tick, Escape on the last, a clock that moves one tick per yield
// and pictures kept instead of shown.
struct script {
  std::vector<uint8_t> flags;
  std::size_t next = 0;
  int joystick_only_seen = -1;
  int yields = 0;
  std::vector<BITMAP *> shown;
};

frame_driver scripted(script &s) {
  frame_driver d;
  d.user = &s;
  d.sample = [](void *user, controls &c, int joystick_only, tick_keys &keys) {
    auto &sc = *static_cast<script *>(user);
    sc.joystick_only_seen = joystick_only;
    c.input_flags = sc.next < sc.flags.size() ? sc.flags[sc.next] : 0;
    sc.next++;
    if (sc.next == sc.flags.size()) keys.held.set(KEY_ESC);
  };
  d.yield = [](void *user) {
    static_cast<script *>(user)->yields++;
    tick_callback();
  };
  d.present = [](void *user, BITMAP *picture) { static_cast<script *>(user)->shown.push_back(picture); };
  return d;
}

// The outer loop every screen runs, on a script: no keyboard, clock or screen is touched.
TEST(ScriptedDriver, RunsAnOuterLoopWithoutKeyboardClockOrScreen) {
  script s;
  s.flags = {ACT_RIGHT, ACT_RIGHT | ACT_JUMP, 0, ACT_SELECT};
  install_frame_driver(scripted(s));
  BITMAP *picture = reinterpret_cast<BITMAP *>(&s);  // never drawn on; only its identity counts
  controls c;
  controls_reset(c);
  std::vector<uint8_t> seen;
  for (;;) {
    begin_frame();
    const tick_keys keys = sample_input(c, 1);
    seen.push_back(c.input_flags);
    present(picture);
    wait_tick();
    if (keys.down(KEY_ESC)) break;
  }
  restore_frame_driver();
  EXPECT_EQ(seen, s.flags);
  EXPECT_EQ(s.joystick_only_seen, 1);
  EXPECT_EQ(s.yields, 4) << "one tick waited per frame";
  EXPECT_EQ(s.shown, std::vector<BITMAP *>(4, picture));

  // Restored: the real key array counts again.
  std::memset(const_cast<char *>(key), 0, KEY_MAX);
  key[KEY_RIGHT] = 1;
  sample_input(c);
  key[KEY_RIGHT] = 0;
  EXPECT_EQ(c.input_flags, ACT_RIGHT);
}

// Members left empty fall back to the real ones one by one.
TEST(ScriptedDriver, EmptyMembersUseTheRealOnes) {
  script s;
  frame_driver d = scripted(s);
  d.sample = nullptr;
  install_frame_driver(d);
  std::memset(const_cast<char *>(key), 0, KEY_MAX);
  key[KEY_SPACE] = 1;
  controls c;
  controls_reset(c);
  const tick_keys keys = sample_input(c);
  key[KEY_SPACE] = 0;
  ticks = 0;
  wait_tick();
  restore_frame_driver();
  EXPECT_EQ(c.input_flags, ACT_JUMP);
  EXPECT_TRUE(keys.down(KEY_SPACE));
  EXPECT_EQ(s.yields, 1) << "the scripted yield still runs";
}

// The real wait sleeps until the timer's callback, on another thread, moves the clock: a tick
// that comes while the loop sleeps wakes it, and one that came before the wait is not waited for
// again.
TEST(RealWait, WaitTickWakesWithTheTimersTickFromAnotherThread) {
  restore_frame_driver();
  begin_frame();
  std::atomic<bool> stop{false};
  // A timer that keeps ticking, so a late start of either thread cannot leave a wait unwoken.
  std::thread timer([&stop] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      tick_callback();
    }
  });
  wait_tick();
  EXPECT_GE(ticks.load(), 1);
  const int seen = ticks.load();
  await_tick();
  EXPECT_GT(ticks.load(), seen) << "await_tick returns after the clock moved";
  begin_frame();
  tick_callback();
  wait_tick();  // a tick that came before the wait: returns at once
  EXPECT_GE(ticks.load(), 1);
  stop = true;
  timer.join();
  ticks = 0;
}

}  // namespace
