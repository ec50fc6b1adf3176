// The enlarged window on a large desktop: the game under a private Xvfb of 2000x1500 opens its
// window at 3x by itself, at 2x or 1x when SKYHOP_SCALE fixes the factor, and shows the loading
// screen enlarged with every pixel a square block (no blur); it still quits cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

constexpr int DESKTOP_W = 2000, DESKTOP_H = 1500;

// A private Xvfb with a large screen; DISPLAY points at it while the suite runs, so the game and
// xdotool both use it.
class LargeDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char *old = std::getenv("DISPLAY");
    old_display_ = old ? old : "";
    for (int n = 170 + getpid() % 20; n < 260 && xvfb_ < 0; n++) {
      struct stat st;
      if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0) continue;
      if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0) continue;
      display_ = ":" + std::to_string(n);
      const std::string screen = std::to_string(DESKTOP_W) + "x" + std::to_string(DESKTOP_H) + "x24";
      xvfb_ = fork();
      if (xvfb_ == 0) {
        freopen("/dev/null", "w", stderr);
        // -noreset: each case's game starts just after the previous one closed its window, and
        // a server resetting after its last client left refuses the new window.
        execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
      }
    }
    if (xvfb_ < 0) return;
    setenv("DISPLAY", display_.c_str(), 1);
    // Ready once it answers with its size.
    for (int i = 0; i < 100 && !ready_; i++) {
      int code = 1;
      const std::string out = command_output({"/usr/bin/xdotool", "getdisplaygeometry"}, &code);
      ready_ = code == 0 && out.find(std::to_string(DESKTOP_W) + " " + std::to_string(DESKTOP_H)) == 0;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    xvfb_ = -1;
    // A repeated run starts its own server and must wait for it again.
    ready_ = false;
    if (old_display_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", old_display_.c_str(), 1);
    unsetenv("SKYHOP_SCALE");
  }
  static inline pid_t xvfb_ = -1;
  static inline bool ready_ = false;
  static inline std::string display_, old_display_;
};

// The window's size as the X server has it, polled until it is the expected one or time is up.
std::string window_size(const std::string &id, const std::string &expected) {
  std::string size;
  for (int i = 0; i < 100; i++) {
    const std::string info = command_output({"/usr/bin/xwininfo", "-id", id});
    int w = 0, h = 0;
    const std::size_t at_w = info.find("Width: "), at_h = info.find("Height: ");
    if (at_w != std::string::npos && at_h != std::string::npos) {
      w = std::atoi(info.c_str() + at_w + 7);
      h = std::atoi(info.c_str() + at_h + 8);
    }
    size = std::to_string(w) + "x" + std::to_string(h);
    if (size == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return size;
}

TEST_F(LargeDesktop, TheWindowIsTheLargestWholeFactorOrThePlayersAndEveryPixelIsABlock) {
  ASSERT_TRUE(ready_) << "no Xvfb with a " << DESKTOP_W << "x" << DESKTOP_H << " screen";
  struct Case {
    const char *setting;  // SKYHOP_SCALE, or empty for none
    int scale;
  } cases[] = {{"", 3}, {"2", 2}, {"1", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("SKYHOP_SCALE=") + c.setting);
    if (*c.setting) setenv("SKYHOP_SCALE", c.setting, 1);
    else unsetenv("SKYHOP_SCALE");
    GameFolder folder;
    GameWindow game(folder);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    const int w = 640 * c.scale, h = 480 * c.scale;
    const std::string expected = std::to_string(w) + "x" + std::to_string(h);
    EXPECT_EQ(window_size(game.window_id, expected), expected);

    // The loading screen: white around the logo, enlarged as a whole.
    const std::string shot = folder.file("shot.png"), raw = folder.file("shot.rgb");
    bool painted = false;
    for (int i = 0; i < 150 && !painted; i++) {
      ASSERT_TRUE(game.screenshot(shot));
      const Rgb corner = pixel_at(shot, 5, 5), far = pixel_at(shot, w - 3, h - 3);
      painted = corner.r == 255 && corner.g == 255 && corner.b == 255 && far.r == 255 && far.g == 255 && far.b == 255;
      if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(painted) << "the loading screen never filled the window";
    int code = 1;
    command_output({"/usr/bin/convert", shot, "-depth", "8", "rgb:" + raw}, &code);
    ASSERT_EQ(code, 0);
    const std::string px = read_file(raw);
    ASSERT_EQ(px.size(), std::size_t(w) * std::size_t(h) * 3);
    // Every scale x scale block holds one colour, and the picture is more than one colour.
    long split_blocks = 0, coloured = 0;
    for (int by = 0; by < 480; by++)
      for (int bx = 0; bx < 640; bx++) {
        const std::size_t first = (std::size_t(by * c.scale) * std::size_t(w) + std::size_t(bx * c.scale)) * 3;
        coloured += px.compare(first, 3, "\xff\xff\xff") != 0;
        bool same = true;
        for (int dy = 0; dy < c.scale && same; dy++)
          for (int dx = 0; dx < c.scale && same; dx++) {
            const std::size_t at = (std::size_t(by * c.scale + dy) * std::size_t(w) + std::size_t(bx * c.scale + dx)) * 3;
            same = px.compare(at, 3, px, first, 3) == 0;
          }
        split_blocks += !same;
      }
    EXPECT_EQ(split_blocks, 0);
    EXPECT_GT(coloured, 1000) << "the logo and the loading bar are in the picture";

    // Escape counts once loading is over; the fade to the menu runs enlarged, then the game quits.
    int exit_code = -1;
    for (int i = 0; i < 30 && exit_code == -1; i++) {
      game.press("Escape");
      exit_code = game.wait_exit(1);
    }
    EXPECT_EQ(exit_code, 0) << folder.read("stderr.txt");
    const std::string log = folder.read("log.txt");
    EXPECT_NE(log.find("Setting windowed mode 640x480\n"), std::string::npos) << log;
    if (c.scale > 1)
      EXPECT_NE(log.find(" window shows the picture " + std::to_string(c.scale) + "x (" + expected + ")\n"),
                std::string::npos) << log;
    else
      EXPECT_EQ(log.find(" window shows the picture"), std::string::npos) << log;
  }
}

}  // namespace
