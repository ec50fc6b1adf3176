// The clock, the display and the keyboard in this process, against the test script's Xvfb.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/config.h"
#include "base/controls.h"
#include "base/display.h"
#include "base/input.h"
#include "base/log.h"
#include "base/timing.h"
#include "base/frame_driver.h"
#include "base/screen_fades.h"
#include "support/game_run.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/text_entry.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

const char *const TITLE = "Skyhop input window test";

class LiveLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skyhop-live-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    log_start();
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    set_window_title(TITLE);
    int32_t fullscreen = 0;
    display_ok_ = set_display(fullscreen);
    fullscreen_after_ = fullscreen;
    set_focus_modes(fullscreen);
    install_timers();
    install_keyboard();
    back_buffer = create_bitmap(640, 480);
  }
  static void TearDownTestSuite() {
    destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    allegro_exit();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  static std::string window_id() {
    std::string out = command_output({"/usr/bin/xdotool", "search", "--name", std::string("^") + TITLE + "$"});
    return out.substr(0, out.find('\n'));
  }
  static std::string log_text() { return read_file((dir_ / "log.txt").string()); }

  static inline fs::path old_cwd_, dir_;
  static inline bool display_ok_ = false;
  static inline int32_t fullscreen_after_ = 99;
};

TEST_F(LiveLibrary, WindowOpensIn16BitAt640x480) {
  ASSERT_TRUE(display_ok_);
  EXPECT_EQ(fullscreen_after_, 0);
  EXPECT_EQ(is_windowed, 1);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(SCREEN_W, 640);
  EXPECT_EQ(SCREEN_H, 480);
  EXPECT_EQ(bitmap_color_depth(screen), 16);
  std::string id = window_id();
  ASSERT_FALSE(id.empty());
  std::string geometry = command_output({"/usr/bin/xdotool", "getwindowgeometry", id});
  EXPECT_NE(geometry.find("640x480"), std::string::npos) << geometry;
  EXPECT_NE(log_text().find("Setting windowed mode 640x480\nSetting focus modes\nSetting focus callbacks\n"),
            std::string::npos)
      << log_text();
}

TEST_F(LiveLibrary, TicksRunAtFiftyHertz) {
  ticks = 0;
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int counted = ticks;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double hz = counted / seconds;
  RecordProperty("ticks_in_2s", counted);
  std::printf("ticks in %.3f s: %d (%.2f Hz)\n", seconds, counted, hz);
  EXPECT_GE(hz, 45.0);
  EXPECT_LE(hz, 55.0);
}

TEST_F(LiveLibrary, WaitTickPacesFramesOnTheTimer) {
  auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 25; frame++) {
    begin_frame();
    wait_tick();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("25 paced frames took %.3f s\n", seconds);
  EXPECT_GE(seconds, 0.40);
  EXPECT_LE(seconds, 0.80);
}

// Keys from the X server reach the action bits with the default bindings.
TEST_F(LiveLibrary, HeldKeysReachReadControls) {
  std::string id = window_id();
  ASSERT_FALSE(id.empty());
  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", id});
  controls c;
  controls_reset(c);
  auto hold = [&](std::initializer_list<const char *> names) {
    for (const char *n : names) command_output({"/usr/bin/xdotool", "keydown", n});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    read_controls(c, 0);
    uint8_t held = c.input_flags;
    for (const char *n : names) command_output({"/usr/bin/xdotool", "keyup", n});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return held;
  };
  EXPECT_EQ(hold({"Left", "Right"}), ACT_LEFT | ACT_RIGHT);
  EXPECT_EQ(hold({"space"}), ACT_JUMP);
  EXPECT_EQ(hold({"Up", "Return"}), ACT_UP | ACT_SELECT);
  EXPECT_EQ(hold({"Down"}), ACT_DOWN);
  EXPECT_EQ(hold({"p"}), ACT_PAUSE);
  EXPECT_TRUE(input_pause(c));
  EXPECT_FALSE(input_any(c));
  read_controls(c, 0);
  EXPECT_EQ(c.input_flags, 0) << "released keys leave no bits";
  EXPECT_EQ(hold({"Left"}), ACT_LEFT);
  read_controls(c, 1);
  EXPECT_EQ(c.input_flags, 0);
}

// The library reports a joystick driver with no device here; that counts as no joystick.
TEST_F(LiveLibrary, NoJoystickMeansKeyboardOnly) {
  controls c;
  controls_reset(c);
  load_joy_map(c);
  EXPECT_EQ(c.use_joystick, 0);
  EXPECT_FALSE(joystick_present);
  std::string log = log_text();
  EXPECT_NE(log.find(" no gamepad or joystick found, play with keyboard only\n"), std::string::npos) << log;
}

// What present puts on the screen is what the window shows, colours included (the window's
// pixel format is only known once the mode is set).
TEST_F(LiveLibrary, PresentShowsTheBackBufferInTheWindow) {
  clear_to_color(back_buffer, makecol(200, 40, 40));
  rectfill(back_buffer, 320, 240, 639, 479, makecol(40, 200, 40));
  putpixel(back_buffer, 0, 0, makecol(255, 255, 255));
  present(back_buffer);
  const std::string shot = (dir_ / "present.png").string();
  command_output({"/usr/bin/import", "-window", window_id(), shot});
  auto near = [](Rgb c, int r, int g, int b) {
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
  };
  Rgb red = pixel_at(shot, 100, 100), green = pixel_at(shot, 500, 400), corner = pixel_at(shot, 0, 0);
  EXPECT_TRUE(near(red, 200, 40, 40)) << red.r << "," << red.g << "," << red.b;
  EXPECT_TRUE(near(green, 40, 200, 40)) << green.r << "," << green.g << "," << green.b;
  EXPECT_TRUE(near(corner, 255, 255, 255)) << corner.r << "," << corner.g << "," << corner.b;
}

TEST_F(LiveLibrary, FadeOutTakesSixteenTicksOnTheRealClock) {
  clear_to_color(back_buffer, makecol(255, 255, 255));
  present(back_buffer);
  auto start = std::chrono::steady_clock::now();
  fade_out_screen(16);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fade_out_screen(16) took %.3f s\n", seconds);
  EXPECT_GE(seconds, 0.28);
  EXPECT_LE(seconds, 0.60);
  EXPECT_EQ(getpixel(screen, 320, 240), makecol(0, 0, 0));
}

// Letters beyond ASCII typed on the real keyboard reach a name entry through the library's
// Unicode key buffer, as their base letters: readkey's byte alone would lose them.
TEST_F(LiveLibrary, PolishLettersTypedReachANameEntry) {
  const std::string id = window_id();
  ASSERT_FALSE(id.empty());
  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", id});
  clear_keybuf();
  text_entry_state e = text_entry_open("", 300, 32, font, 0, 0, 0, -1);
  e.name_field = true;
  e.released = true;
  // xdotool types a letter the keyboard lacks by mapping it onto a spare key for a moment; on a
  // busy machine a short delay let the next letter's mapping arrive before the library had read
  // the last one, and that letter was lost.
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    command_output({"/usr/bin/xdotool", "type", "--delay", "150", "\u0141\u00f3d\u017a \u017b\u00f3\u0142w \u0105\u0107\u0119\u0144\u015b"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    command_output({"/usr/bin/xdotool", "key", "Return"});
  });
  controls player;
  controls_reset(player);
  std::vector<int> unicode;
  int result = TEXT_ENTRY_GOES_ON;
  for (int t = 0; t < 400 && result == TEXT_ENTRY_GOES_ON; t++) {
    screen_input in;
    in.keys = sample_input(player);
    for (int i = 0; i < in.keys.typed_count; i++) unicode.push_back(in.keys.typed_chars[std::size_t(i)]);
    result = text_entry_step(e, in);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  typist.join();
  EXPECT_EQ(result, TEXT_ENTRY_ENTER);
  EXPECT_EQ(e.text, "Lodz Zolw acens");
  std::string seen;
  for (int u : unicode) seen += std::to_string(u) + " ";
  EXPECT_NE(std::find(unicode.begin(), unicode.end(), 0x141), unicode.end()) << seen;
  EXPECT_NE(std::find(unicode.begin(), unicode.end(), 0x17B), unicode.end()) << seen;
}

// The menus on the real keyboard: xdotool's keys reach handle_menu through the frame driver, a
// key capture takes the next key pressed, and Escape during a capture keeps the old binding.
// The driver thread waits on what the menu publishes each tick and on the window's picture.
TEST_F(LiveLibrary, KeysReachTheMenuAndEscapeDuringKeyCaptureKeepsTheOldKey) {
  const std::string id = window_id();
  ASSERT_FALSE(id.empty());
  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", id});

  config cfg;
  config_defaults(cfg);
  controls player;
  controls_reset(player);
  const int32_t old_right = player.key_right;
  auto tree = std::make_unique<menu_tree>();
  menu_tree_init(*tree, cfg, player);
  menu_style style;
  style.font = font;
  controls_reset(style.menu_controls);

  std::atomic<int> ticks_seen{0}, cursor{-1}, key_left{0};
  menu_background background;
  background.step = [&](const screen_input &) {
    cursor = style.last_index;
    key_left = player.key_left;
    ticks_seen++;
  };
  // A white picture: the capture notice darkens all of it.
  background.draw = [](BITMAP *b) { clear_to_color(b, makecol(255, 255, 255)); };

  const std::string shot = (dir_ / "menu.png").string();
  auto wait_for = [](const std::function<bool()> &done) {
    for (int i = 0; i < 100; i++) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  auto darkened = [&] {
    command_output({"/usr/bin/import", "-window", id, shot});
    return pixel_at(shot, 5, 5).r < 160;
  };
  auto press = [](const char *key) {
    command_output({"/usr/bin/xdotool", "keydown", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    command_output({"/usr/bin/xdotool", "keyup", key});
  };

  std::vector<std::string> failures;
  std::thread driver([&] {
    auto check = [&](bool ok, const char *what) {
      if (!ok) failures.push_back(what);
      return ok;
    };
    if (!check(wait_for([&] { return ticks_seen > 0; }), "the menu runs")) return;
    press("Down");
    check(wait_for([&] { return cursor == 1; }), "Down moves to PRAWO");
    press("Up");
    check(wait_for([&] { return cursor == 0; }), "Up moves back to LEWO");
    press("Return");
    check(wait_for(darkened), "Enter on LEWO shows the capture notice");
    press("a");
    check(wait_for([&] { return key_left == KEY_A; }), "A is bound to LEWO");
    check(wait_for([&] { return !darkened(); }), "the notice goes");
    press("Return");
    check(wait_for(darkened), "the notice comes back");
    press("Escape");
    check(wait_for([&] { return !darkened(); }), "Escape ends the capture");
    const int seen = ticks_seen;
    check(wait_for([&] { return ticks_seen > seen + 5; }), "the menu goes on");
    check(key_left == KEY_A, "Escape keeps A");
    // Escape walks to "Wstecz", a second Escape chooses it; a stuck step ends the same way.
    press("Escape");
    check(wait_for([&] { return cursor == 5; }), "Escape moves to Wstecz");
    press("Escape");
  });
  menu_hooks hooks;
  hooks.follow_music = false;
  const int result = handle_menu(tree->controls_menu.data(), style, player, background, 100, 100, 0, hooks);
  driver.join();
  for (const std::string &f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(result, CMD_BACK);
  EXPECT_EQ(player.key_left, KEY_A);
  EXPECT_EQ(player.key_right, old_right);
}

// Last: switching the mode replaces the window.
TEST_F(LiveLibrary, SwitchingModesLogsAndFollowsTheSetting) {
  ASSERT_EQ(is_windowed, 1);
  apply_display_mode(0);  // already a window: nothing
  apply_display_mode(1);
  std::string log = log_text();
  EXPECT_NE(log.find("Switching to fullscreen (640x480)\n"), std::string::npos) << log;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(SCREEN_W, 640);
  EXPECT_EQ(bitmap_color_depth(screen), 16);
  std::printf("full screen %s (%s)\n", is_windowed == 0 ? "set" : "refused", gfx_driver ? gfx_driver->name : "?");
  if (is_windowed == 0) {
    apply_display_mode(-1);  // any non-zero value is full screen: nothing
    apply_display_mode(0);
    EXPECT_EQ(is_windowed, 1);
    EXPECT_NE(log_text().find("Switching to window (640x480)\n"), std::string::npos);
  } else {
    // No full screen here: the window was restored and the failure logged.
    EXPECT_NE(log.find("Switching to fullscreen (640x480)\n *** failed\n"), std::string::npos) << log;
  }
  ASSERT_NE(screen, nullptr);
}

}  // namespace
