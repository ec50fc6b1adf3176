#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

const std::string HEADER = "Skyhop v1.4 - log file\n----------------------------\n";

TEST(StartupWindow, OpensTheWindowShowsTheLoadingScreenAndQuitsOnEscape) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");

  std::string geometry = command_output({"/usr/bin/xdotool", "getwindowgeometry", game.window_id});
  EXPECT_NE(geometry.find("640x480"), std::string::npos) << geometry;

  // The loading screen is white with the logo in the middle.
  std::string shot = folder.file("shot.png");
  bool painted = false;
  for (int i = 0; i < 150 && !painted; i++) {
    ASSERT_TRUE(game.screenshot(shot));
    Rgb corner = pixel_at(shot, 5, 5);
    painted = corner.r == 255 && corner.g == 255 && corner.b == 255;
    if (!painted) usleep(100000);
  }
  EXPECT_TRUE(painted);

  // Escape counts once loading is over; under load that can take a while, so keep asking.
  int exit_code = -1;
  for (int i = 0; i < 30 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0);

  std::string log = folder.read("log.txt");
  EXPECT_EQ(log.substr(0, HEADER.size()), HEADER);
  EXPECT_NE(log.find("Game started with the following commands:\n   " + folder.file("skyhop") + "\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Working directory is:\n   " + folder.path + "\n"), std::string::npos) << log;
}

}  // namespace
