// The display server dies under the game, many times over: in the main menu inside "Opcje Grafiki"
// with "Duch" just changed, in the middle of a game, and at the first start under the welcome of a
// new profile. Every time the game ends with exit status 1, never by a signal and never with 0,
// having saved what its last quit saves (the settings, the profile, the ghost option), and leaves
// no core file in the player's folder although core dumps are on.
#include <gtest/gtest.h>

#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/resource.h>

#include "base/config.h"
#include "profile/profile.h"
#include "window/window_fixture.h"

namespace {

// Large enough for the enlarged window, the default on a big desktop.
constexpr int ROOM_W = 1400, ROOM_H = 1060;
const std::string GONE = "The display server is gone: saving and ending\n";

// Core dumps as far as the hard limit allows, as a developer's shell may have them, for as long
// as it lives.
class CoreDumpsOn {
 public:
  CoreDumpsOn() {
    getrlimit(RLIMIT_CORE, &old_);
    rlimit on = old_;
    on.rlim_cur = old_.rlim_max;
    setrlimit(RLIMIT_CORE, &on);
  }
  ~CoreDumpsOn() { setrlimit(RLIMIT_CORE, &old_); }

 private:
  rlimit old_{};
};

bool has_core_file(const GameFolder &folder) {
  for (const auto &entry : std::filesystem::directory_iterator(folder.path))
    if (entry.path().filename().string().rfind("core", 0) == 0) return true;
  return false;
}

bool read_settings(const GameFolder &folder, config &c) {
  PACKFILE *file = pack_fopen(folder.file("skyhop.cfg").c_str(), "rp");
  if (!file) return false;
  const bool ok = config_read(c, file);
  pack_fclose(file);
  return ok;
}

// Slow enough for a loaded machine: a key the menu misses would leave "Duch" as it was (held
// longer, a key would repeat).
void key(GameWindow &game, const std::string &name) {
  game.press(name, 0.12);
  pause_ms(450);
}

TEST(LostDisplay, TheGameSavesAndEndsWithStatusOneWheneverTheServerDies) {
  const CoreDumpsOn cores;
  const char *asked = std::getenv("SKYHOP_LOST_DISPLAY_ROUNDS");
  const int rounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 2;
  GameFolder folder;
  const std::string profile_file = "profiles/Ann/Ann.skp";

  // The first start: the profile is made, and the server dies under its welcome.
  {
    PrivateXvfb server;
    ASSERT_TRUE(server.start(ROOM_W, ROOM_H));
    GameWindow game(folder);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "\nMOJE MENU LOOP") == 1; }, 60));
    pause_ms(1500);  // the first-run dialog fades in
    command_output({"/usr/bin/xdotool", "type", "--delay", "120", "Ann"});
    key(game, "Return");
    ASSERT_TRUE(wait_until([&] { return folder.exists(profile_file); }, 20)) << folder.read("log.txt");
    pause_ms(300);
    server.stop(SIGKILL);
    EXPECT_EQ(game.wait_exit(10), 1) << folder.read("stderr.txt");
  }
  config cfg{};
  ASSERT_TRUE(read_settings(folder, cfg));
  EXPECT_STREQ(cfg.last_profile, "Ann") << "the next start would ask for the name again";

  bool ghost_shown = true;
  for (int round = 0; round < 2 * rounds; round++) {
    const bool in_game = round % 2 == 1;
    const int how = (round / 2) % 2 == 0 ? SIGTERM : SIGKILL;
    // Spread over a tick and more, so the end meets drawing, presenting and waiting alike.
    const int delay_ms = (round * 53) % 160;
    SCOPED_TRACE(std::string(in_game ? "mid-game" : "in the graphics options") + (how == SIGKILL ? ", SIGKILL" : ", SIGTERM") +
                 ", after " + std::to_string(delay_ms) + " ms, round " + std::to_string(round));
    PrivateXvfb server;
    ASSERT_TRUE(server.start(ROOM_W, ROOM_H));
    std::filesystem::remove(folder.file("log.txt"));  // each start writes its own
    GameWindow game(folder);
    ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    ASSERT_TRUE(wait_until([&] { return count_in_log(folder, "\nMOJE MENU LOOP") == 1; }, 60))
        << folder.read("log.txt") << folder.read("stderr.txt");
    pause_ms(2000);  // the menu fades in
    if (in_game) {
      key(game, "Return");
      key(game, "Return");
      ASSERT_TRUE(wait_until([&] { return count_in_log(folder, " play started\n") == 1; }, 20));
      pause_ms(500);
    } else {
      for (int i = 0; i < 5; i++) key(game, "Down");
      key(game, "Return");  // "Opcje"
      key(game, "Return");  // "Opcje Grafiki"
      for (int i = 0; i < 4; i++) key(game, "Down");
      key(game, ghost_shown ? "Left" : "Right");  // "Duch" changes; the menu is not left
      ghost_shown = !ghost_shown;
    }
    pause_ms(delay_ms);
    server.stop(how);
    const auto stopped = std::chrono::steady_clock::now();
    const int code = game.wait_exit(10);
    std::printf("round %d: ended %.2f s after the server\n", round,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
    EXPECT_EQ(code, 1) << "-1 is a signal or no end at all\n" << folder.read("stderr.txt") << folder.read("log.txt");
    EXPECT_EQ(count_in_log(folder, GONE), 1) << folder.read("log.txt");
    const std::string log = folder.read("log.txt");
    EXPECT_NE(log.find(GONE + "Saving config\nSaving profile 'Ann'\n", log.rfind(GONE) - 1), std::string::npos) << log;
    EXPECT_EQ(folder.read("ghost.cfg"), ghost_shown ? "ghost=1\n" : "ghost=0\n");
    ASSERT_TRUE(read_settings(folder, cfg));
    EXPECT_EQ(cfg.times_started, round + 2);
    EXPECT_EQ(folder.read(profile_file).size(), std::size_t(PROFILE_FILE_SIZE));
    EXPECT_FALSE(has_core_file(folder));
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
