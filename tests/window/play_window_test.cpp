// The real keyboard path through the whole program: a first start names a profile in the
// first-run dialog, the main menu starts a classic game, both pauses open and close, the Escape
// pause quits the game, and quitting the menu saves the profile. Every step waits on the log or
// on a file the game writes, never on a fixed sleep.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace {

using clock_type = std::chrono::steady_clock;

TEST(PlayWindow, FirstRunMenuGameBothPausesAndQuitThroughTheKeyboard) {
  GameFolder folder;
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  ASSERT_TRUE(wait_until(logged("\nMOJE MENU LOOP\n"), 60)) << folder.read("log.txt");

  // The first-run dialog: its light panel over the darkened menu. It takes the name; the
  // profile's file appears once it is made.
  ASSERT_TRUE(wait_until([&] {
    const Rgb panel = game.pixel(300, 230);
    return panel.r > 200 && panel.g > 200;
  }, 20));
  for (const char *k : {"T", "e", "s", "t", "e", "r", "Return"}) game.press(k, 0.08);
  ASSERT_TRUE(wait_until([&] { return folder.exists("profiles/Tester/Tester.skp"); }, 20)) << folder.read("log.txt");

  // Return closes the welcome, opens "Graj" and starts "Klasyczna Gra".
  ASSERT_TRUE(wait_until(logged(" play started\n"), 30, [&] { game.press("Return"); })) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, " new game selected\n"), 1);

  // The Escape pause, left with any key.
  ASSERT_TRUE(wait_until(logged("  game paused with esc\n"), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged(" gra unpaused\n"), 10, [&] { game.press("a"); }));
  // The pause key's pause, left the same way.
  ASSERT_TRUE(wait_until(logged("  game paused with pause key\n"), 10, [&] { game.press("p"); }));
  ASSERT_TRUE(wait_until(logged(" gra unpaused\n", 2), 10, [&] { game.press("a"); }));
  // Escape twice: the pause, then quitting from it.
  ASSERT_TRUE(wait_until(logged("  game paused with esc\n", 2), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged("  game quit from esc pause\n"), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged(" freeing custom data\n"), 10)) << folder.read("log.txt");

  // Back in the menu: Escape walks to "Wyjdz", chooses it, and leaves the credits.
  int exit_code = -1;
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  ASSERT_EQ(exit_code, 0) << folder.read("log.txt");

  const std::string log = folder.read("log.txt");
  const char *order[] = {" new game selected\n", " play started\n", "  game paused with esc\n", " gra unpaused\n",
                         "  game paused with pause key\n", " gra unpaused\n", "  game paused with esc\n",
                         "  game quit from esc pause\n", " play ended\n", " freeing custom data\n",
                         "\nShowing credits\n", "Saving profile 'Tester'\n", "\nDone...\n"};
  std::size_t at = 0;
  for (const char *line : order) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found + 1;
  }
  EXPECT_EQ(log.find("saving config and scores"), std::string::npos) << "a quit game has no game-over screens";
  EXPECT_FALSE(folder.exists("profiles/Tester/replays/last_game.skr")) << "a quit game saves no replay";
  EXPECT_NE(folder.read("profiles/Tester/Tester_stats.txt").find("Games quit:            1\n"), std::string::npos)
      << folder.read("profiles/Tester/Tester_stats.txt");
}

// Without the effects datafile the game says so in the log and is played, paused and left as
// always, in silence.
TEST(PlayWindow, WithoutTheEffectsDatafileTheGameIsPlayableAndSilent) {
  GameFolder folder;
  ASSERT_TRUE(std::filesystem::remove(folder.file("data/sfx13.dat")));
  GameWindow game(folder);
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  ASSERT_TRUE(wait_until(logged("\nMOJE MENU LOOP\n"), 60)) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, " could not load data/sfx13.dat\n no sounds loaded\n"), 1) << folder.read("log.txt");
  // Escape leaves the first-run dialog on the guest profile; Return then starts a classic game.
  ASSERT_TRUE(wait_until([&] {
    const Rgb panel = game.pixel(300, 230);
    return panel.r > 200 && panel.g > 200;
  }, 20));
  game.press("Escape");
  ASSERT_TRUE(wait_until(logged(" play started\n"), 30, [&] { game.press("Return"); })) << folder.read("log.txt");
  ASSERT_TRUE(wait_until(logged("  game paused with esc\n"), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged("  game quit from esc pause\n"), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged(" freeing custom data\n"), 10)) << folder.read("log.txt");
  int exit_code = -1;
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0) << folder.read("log.txt");
}

// Another client's window on the same display, to take the keyboard focus away from the game.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string &title) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/bin/xmessage", "xmessage", "-title", title.c_str(), "Somewhere else", static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~OtherWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  OtherWindow(const OtherWindow &) = delete;
  OtherWindow &operator=(const OtherWindow &) = delete;

 private:
  pid_t pid_ = -1;
};

// A live game whose window loses the focus enters "Game Paused" at once and stays there: keys
// typed into the other window do not reach it. Back in focus, a key goes on with the game.
TEST(PlayWindow, ALiveGamePausesWhenTheWindowLosesTheFocus) {
  GameFolder folder;
  GameWindow game(folder, {});
  ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  auto logged = [&](const std::string &line, int times = 1) {
    return [&folder, line, times] { return count_in_log(folder, line) >= times; };
  };
  ASSERT_TRUE(wait_until(logged("\nMOJE MENU LOOP\n"), 60)) << folder.read("log.txt");
  const std::string shot = folder.file("shot.png");
  ASSERT_TRUE(wait_until([&] {
    const Rgb panel = game.pixel(300, 230);
    return panel.r > 200 && panel.g > 200;
  }, 20));
  game.press("Escape");
  ASSERT_TRUE(wait_until(logged(" play started\n"), 30, [&] { game.press("Return"); })) << folder.read("log.txt");
  // The menus never paused on a lost focus; only the game does.
  EXPECT_EQ(count_in_log(folder, "lost the focus"), 0);

  OtherWindow other("Elsewhere");
  std::string other_id;
  ASSERT_TRUE(wait_until([&] {
    int code = 1;
    other_id = command_output({"/usr/bin/xdotool", "search", "--name", "^Elsewhere$"}, &code);
    return code == 0 && !other_id.empty();
  }, 20));
  other_id = other_id.substr(0, other_id.find('\n'));
  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", other_id});
  ASSERT_TRUE(wait_until(logged("  game paused: the window lost the focus\n"), 10)) << folder.read("log.txt");

  // The pause's picture: the last frame with every even column and row black.
  ASSERT_TRUE(game.screenshot(shot));
  for (const auto &[x, y] : {std::pair{100, 100}, {320, 400}, {600, 20}}) {
    const Rgb dark = pixel_at(shot, x, y);
    EXPECT_EQ(dark.r + dark.g + dark.b, 0) << x << "," << y;
  }
  // Keys that go to the other window are no answer; a few seconds later it is still paused.
  game.press("a");
  game.press("Return");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(count_in_log(folder, " gra unpaused\n"), 0) << folder.read("log.txt");
  EXPECT_EQ(count_in_log(folder, " play ended\n"), 0);

  command_output({"/usr/bin/xdotool", "windowfocus", "--sync", game.window_id});
  ASSERT_TRUE(wait_until(logged(" gra unpaused\n"), 10, [&] { game.press("a"); })) << folder.read("log.txt");
  // Going on: the Escape pause opens and quits the game as ever.
  ASSERT_TRUE(wait_until(logged("  game paused with esc\n"), 10, [&] { game.press("Escape"); }));
  ASSERT_TRUE(wait_until(logged("  game quit from esc pause\n"), 10, [&] { game.press("Escape"); }));
  const std::string log = folder.read("log.txt");
  const std::size_t paused = log.find("  game paused: the window lost the focus\n gra unpaused\n");
  EXPECT_NE(paused, std::string::npos) << log;
  int exit_code = -1;
  for (int i = 0; i < 40 && exit_code == -1; i++) {
    game.press("Escape");
    exit_code = game.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0) << folder.read("log.txt");
}

}  // namespace
