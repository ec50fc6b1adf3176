/*
 * Two end-to-end checks of the real game binary, each started in a fresh GameFolder through
 * GameWindow and driven only through the X server. The first checks the window geometry, waits for
 * the white loading screen and then the exit code after Escape, and reads the head of log.txt. The
 * second checks that a long list of start-up and shutdown log lines appears in the given order,
 * and that quitting left the config and profile files behind. Both tests need the same call order:
 * wait for the window, then press keys, then wait for the exit, and only then read the log.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

// The exact text log.txt must begin with; it is compared as a prefix, so lines after it do not
// matter.
const std::string HEADER = "Skyhop v1.4 - log file\n----------------------------\n";

TEST(StartupWindow, OpensTheWindowShowsTheLoadingScreenAndQuitsOnEscape) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");

  std::string geometry = command_output({"/usr/bin/xdotool", "getwindowgeometry", game.window_id});
  EXPECT_NE(geometry.find("640x480"), std::string::npos) << geometry;

  // The loading screen is white with the logo in the middle.
  bool painted = false;
  // 150 polls 100 ms apart give the screen about 15 seconds to paint. pixel() returns -1 channels
  // while the window cannot be read yet, which keeps painted false.
  for (int i = 0; i < 150 && !painted; i++) {
    const Rgb corner = game.pixel(5, 5);
    painted = corner.r == 255 && corner.g == 255 && corner.b == 255;
    if (!painted) usleep(100000);
  }
  EXPECT_TRUE(painted);

  // Escape counts once loading is over; under load that can take a while, so keep asking.
  int exit_code = -1;
  // wait_exit returns -1 on its one-second timeout, so a press that came too early just leads to
  // another press; 30 rounds bound the wait to roughly 35 seconds.
  for (int i = 0; i < 30 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0);

  std::string log = folder.read("log.txt");
  EXPECT_EQ(log.substr(0, HEADER.size()), HEADER);
  // The started command is the full path folder.file("skyhop"), since GameWindow passes that path
  // as argv[0].
  EXPECT_NE(log.find("Game started with the following commands:\n   " + folder.file("skyhop") + "\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Working directory is:\n   " + folder.path + "\n"), std::string::npos) << log;
}

// A fresh install: the profile folder and "guest" are made, the counter becomes 1, the start-up
// runs its steps in order, and quitting saves the settings and the profile.
TEST(StartupWindow, FreshInstallStartsInOrderAndQuittingSavesEverything) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  int exit_code = -1;
  // This loop allows 40 rounds, ten more than the first test.
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  ASSERT_EQ(exit_code, 0) << folder.read("stderr.txt");

  const std::string log = folder.read("log.txt");
  const char *order[] = {
      "\nINIT GAME\n", "Creating hiscore tables\n", "Initiating controls\n", "wczyty. config file\n",
      "Game started 1 times\n", "Setting windowed mode 640x480\n", "Graphics mode set. (screen = 1)\n",
      "Laduje loadera\n", "Putting BMR Logo on screen\n", "Setting focus modes\n", "Setting focus callbacks\n",
      "Installing timers\n", "Inicjaliza klawiaty\n", "Instaluj dzwieki\n", "Instaluje  joystick/gamepad\n",
      "Reserving memory\n", "Lad. danych \n", "Inicjaliz. gracza\n", "Sprawdzam folder profilu  \n",
      "  nie istnieje, sprobuj stworzyc  \n", "Sprawdzam dostepne profile \n", "Laduje profile \n",
      " laduje  'guest'\n", " profile not found 'guest'\n", " trying to load default profile 'guest'\n",
      " profile not found 'guest'\n", " created profile 'guest'\n", "Szukam dostepnych postaci    \n",
      "Laduje  SFX\n", " sfx13.dat loaded\n", "Setting menu values\n", "Cleaning up\n", " Witamy w Skyhop \n",
      "\nMOJE MENU LOOP\n", "\nUNINIT\nSaving config\nSaving profile 'guest'\nFreeing sound memory\n",
      "Free player\nExiting Allegro\n", "\nDone...\n"};
  // at moves to one past each match, so every line must be found after the start of the one before
  // it. " profile not found 'guest'\n" is listed twice, so the log must hold it twice.
  std::size_t at = 0;
  for (const char *line : order) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found + 1;
  }
  // Both files are expected after the UNINIT steps logged "Saving config" and "Saving profile
  // 'guest'".
  EXPECT_TRUE(folder.exists("skyhop.cfg"));
  EXPECT_TRUE(folder.exists("profiles/guest/guest.skp"));
}

}  // namespace
