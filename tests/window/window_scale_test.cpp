// The enlarged window on a large desktop: the game under a private Xvfb opens its window at the
// largest factor whose whole window, title bar included, fits the room the window manager leaves
// (or the screen less a margin without one), at 2x or 1x when SKYHOP_SCALE fixes the factor, and
// shows the loading screen enlarged with every pixel a square block (no blur); it still quits
// cleanly. Its window carries the class name and the icon a taskbar matches with the launcher.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/game_run.h"
#include "window/window_fixture.h"
#include "window_icon.h"

namespace {

constexpr int DESKTOP_W = 2000, DESKTOP_H = 1600;

class LargeDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ready_ = xvfb_.start(DESKTOP_W, DESKTOP_H); }
  static void TearDownTestSuite() {
    xvfb_.stop();
    // A repeated run starts its own server and must wait for it again.
    ready_ = false;
    unsetenv("SKYHOP_SCALE");
  }
  static inline PrivateXvfb xvfb_;
  static inline bool ready_ = false;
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

// A desktop where twice the picture fits the screen less the margin, but not a work area of 1000
// rows with a title bar above: what the window manager announces decides.
constexpr int ROOMY_W = 1400, ROOMY_H = 1060;

class WorkArea : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ready_ = xvfb_.start(ROOMY_W, ROOMY_H); }
  static void TearDownTestSuite() {
    xvfb_.stop();
    ready_ = false;
  }
  static inline PrivateXvfb xvfb_;
  static inline bool ready_ = false;
};

std::string xprop(const std::vector<std::string> &args) {
  std::vector<std::string> argv{"/usr/bin/xprop"};
  argv.insert(argv.end(), args.begin(), args.end());
  return command_output(argv);
}

// The numbers of a 32-bit property as xprop prints them in decimal.
std::vector<unsigned long> cardinal_property(const std::string &window, const char *name) {
  const std::string out = xprop({"-id", window, "-len", "200000", "-notype", "-f", name, "32c", " $0+", name});
  std::vector<unsigned long> values;
  std::string text = out.substr(out.find(' ') == std::string::npos ? out.size() : out.find(' '));
  for (char &ch : text)
    if (ch == ',') ch = ' ';
  std::istringstream in(text);
  for (unsigned long v; in >> v;) values.push_back(v);
  return values;
}

// The class name and both icons a taskbar may read (the library's WM_HINTS picture and ours),
// and the process behind the window.
void expect_class_and_icon(const std::string &window, pid_t pid) {
  EXPECT_EQ(xprop({"-id", window, "WM_CLASS"}), "WM_CLASS(STRING) = \"skyhop\", \"skyhop\"\n");
  EXPECT_EQ(cardinal_property(window, "_NET_WM_PID"), std::vector<unsigned long>{static_cast<unsigned long>(pid)});
  EXPECT_NE(xprop({"-id", window, "WM_CLIENT_MACHINE"}).find(" = \""), std::string::npos);
  const std::string hints = xprop({"-id", window, "WM_HINTS"});
  EXPECT_NE(hints.find("bitmap id # to use for icon:"), std::string::npos) << hints;
  EXPECT_NE(hints.find("bitmap id # of mask for icon:"), std::string::npos) << hints;
  const std::vector<unsigned long> icon = cardinal_property(window, "_NET_WM_ICON");
  const std::vector<unsigned long> ours(std::begin(window_icon_argb), std::end(window_icon_argb));
  ASSERT_EQ(icon.size(), ours.size()) << "the whole icon, every size of it";
  EXPECT_TRUE(icon == ours) << "the game's own icon";
  // 16x16, 32x32, 48x48, 64x64, each a picture with see-through corners and solid middle.
  std::size_t at = 0;
  for (unsigned long size : {16ul, 32ul, 48ul, 64ul}) {
    ASSERT_LT(at + 1, icon.size());
    EXPECT_EQ(icon[at], size);
    EXPECT_EQ(icon[at + 1], size);
    const unsigned long corner = icon[at + 2], middle = icon[at + 2 + size * size / 2 + size / 2];
    EXPECT_EQ(corner >> 24, 0u) << size;
    EXPECT_EQ(middle >> 24, 255u) << size;
    at += 2 + size * size;
  }
  EXPECT_EQ(at, icon.size());
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

Geometry window_geometry(const std::string &id) {
  const std::string info = command_output({"/usr/bin/xwininfo", "-id", id});
  auto number = [&](const char *label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::string(label).size());
  };
  return {number("Absolute upper-left X: "), number("Absolute upper-left Y: "), number("Width: "),
          number("Height: ")};
}

TEST_F(WorkArea, TheWindowWithItsTitleBarFitsTheAnnouncedWorkAreaOfTheCurrentDesktop) {
  ASSERT_TRUE(ready_) << "no Xvfb with a " << ROOMY_W << "x" << ROOMY_H << " screen";
  unsetenv("SKYHOP_SCALE");
  struct Case {
    const char *work_area;  // _NET_WORKAREA on the root, or empty for none
    const char *current;    // _NET_CURRENT_DESKTOP, or empty for none
    int scale;
  } cases[] = {
      {"", "", 2},                                      // none: the screen less 80 px each way
      {"0,0,1400,1000", "", 1},                         // 1000 rows leave no room for a title bar
      {"0,0,1400,1000,0,0,1400,1060", "1", 2},          // the current desktop's area counts...
      {"0,0,1400,1000,0,0,1400,1060", "0", 1},          // ...whichever it is
      {"0,0,1400,1060", "7", 2},                        // a desktop without an area: the first one
      {"0,40,1400,1020", "", 2},                        // a panel of 40 px at the top still leaves room
      {"40,28,1360,1032", "", 2},                       // and one at the left besides: x and y are not the size
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("_NET_WORKAREA=") + c.work_area + " _NET_CURRENT_DESKTOP=" + c.current);
    xprop({"-root", "-remove", "_NET_WORKAREA"});
    xprop({"-root", "-remove", "_NET_CURRENT_DESKTOP"});
    if (*c.work_area) xprop({"-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", c.work_area});
    if (*c.current) xprop({"-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", c.current});
    GameFolder folder;
    GameWindow game(folder);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    const std::string expected = std::to_string(640 * c.scale) + "x" + std::to_string(480 * c.scale);
    EXPECT_EQ(window_size(game.window_id, expected), expected);
    expect_class_and_icon(game.window_id, game.pid());
  }
  xprop({"-root", "-remove", "_NET_WORKAREA"});
  xprop({"-root", "-remove", "_NET_CURRENT_DESKTOP"});
}

// A real window manager: it announces its work area, frames the window with a title bar and
// borders, and the frame lies wholly on the screen.
TEST_F(WorkArea, UnderAWindowManagerTheWholeFrameIsOnTheScreen) {
  ASSERT_TRUE(ready_) << "no Xvfb with a " << ROOMY_W << "x" << ROOMY_H << " screen";
  unsetenv("SKYHOP_SCALE");
  const std::string config = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/skyhop-openbox-" + std::to_string(getpid());
  pid_t wm = fork();
  if (wm == 0) {
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "w", stdout);
    // Its own settings folder, so the test neither reads nor writes the user's.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", config.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
    _exit(127);
  }
  ASSERT_GT(wm, 0);
  bool managed = false;
  for (int i = 0; i < 100 && !managed; i++) {
    managed = xprop({"-root", "_NET_WORKAREA"}).find("CARDINAL) = 0, 0, 1400, 1060") != std::string::npos;
    if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (managed) {
    GameFolder folder;
    GameWindow game(folder);
    EXPECT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    if (!game.window_id.empty()) {
      EXPECT_EQ(window_size(game.window_id, "1280x960"), "1280x960");
      // The frame as the window manager reports it: left, right, top, bottom.
      std::vector<unsigned long> frame;
      for (int i = 0; i < 100 && frame.size() != 4; i++) {
        frame = cardinal_property(game.window_id, "_NET_FRAME_EXTENTS");
        if (frame.size() != 4) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_EQ(frame.size(), 4u);
      EXPECT_GT(frame[2], 0u) << "a title bar";
      const Geometry g = window_geometry(game.window_id);
      EXPECT_GE(g.x - int(frame[0]), 0);
      EXPECT_GE(g.y - int(frame[2]), 0);
      EXPECT_LE(g.x + g.w + int(frame[1]), ROOMY_W);
      EXPECT_LE(g.y + g.h + int(frame[3]), ROOMY_H);
      expect_class_and_icon(game.window_id, game.pid());
    }
  } else {
    ADD_FAILURE() << "openbox never announced its work area";
  }
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
  std::filesystem::remove_all(config);
}

}  // namespace
