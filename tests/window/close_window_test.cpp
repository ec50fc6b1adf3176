// The window's close button and the desktop's signals end the real game the way a player would,
// under a window manager on the test script's Xvfb: in the main menu after a new profile and an
// option change (a profile's option in one menu, the folder's "Duch" in another), and in the
// middle of a game. Each ends with exit status 0 within a second of the request, and the files
// hold what the player did: the settings name the new profile (the next start greets it instead of
// asking again), the option is in its file, and the game cut short counts as quit.
#include <gtest/gtest.h>

#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/config.h"
#include "profile/profile.h"
#include "window/window_fixture.h"

namespace {

using clock_type = std::chrono::steady_clock;

bool decode_profile(const std::string &bytes, profile &p) {
  if (bytes.size() != std::size_t(PROFILE_FILE_SIZE)) return false;
  profile_decode(p, reinterpret_cast<const uint8_t *>(bytes.data()));
  return true;
}

// The settings file is written packed by the library's packfile routines.
bool read_config(const std::string &path, config &c) {
  PACKFILE *file = pack_fopen(path.c_str(), "rp");
  if (!file) return false;
  const bool ok = config_read(c, file);
  pack_fclose(file);
  return ok;
}

// openbox on the test script's display for this suite: wmctrl asks the window manager to close
// the window, which sends the game WM_DELETE_WINDOW as a click on the title bar's X does.
class CloseRequests : public ::testing::Test {
 public:
  enum class request { close_button, sigterm, sighup };

 protected:
  static void SetUpTestSuite() {
    config_dir_ = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skyhop-close-openbox-" +
                  std::to_string(getpid());
    wm_ = fork();
    if (wm_ == 0) {
      freopen("/dev/null", "w", stderr);
      freopen("/dev/null", "w", stdout);
      setenv("XDG_CONFIG_HOME", config_dir_.c_str(), 1);
      setenv("XDG_CACHE_HOME", config_dir_.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
      _exit(127);
    }
    // Ready once it manages windows and has announced its work area, as it does at the end of its
    // start; a window mapped before that may wait for it.
    managed_ = wm_ > 0 && wait_until([] {
      int code = 1;
      command_output({"/usr/bin/wmctrl", "-m"}, &code);
      return code == 0 &&
             command_output({"/usr/bin/xprop", "-root", "_NET_WORKAREA"}).find("CARDINAL") != std::string::npos;
    }, 10);
    pause_ms(300);
  }
  static void TearDownTestSuite() {
    if (wm_ > 0) {
      kill(wm_, SIGTERM);
      waitpid(wm_, nullptr, 0);
    }
    wm_ = -1;
    std::filesystem::remove_all(config_dir_);
  }

  // Sends the request; the time it was sent.
  static clock_type::time_point send(request r, GameWindow &game, pid_t pid) {
    const auto sent = clock_type::now();
    if (r == request::close_button)
      command_output({"/usr/bin/wmctrl", "-i", "-c", game.window_id});
    else
      kill(pid, r == request::sigterm ? SIGTERM : SIGHUP);
    return sent;
  }

  static inline pid_t wm_ = -1;
  static inline bool managed_ = false;
  static inline std::string config_dir_;
};

struct CloseCase {
  const char *name;
  CloseRequests::request how;
  bool in_graphics;  // the request comes in "Opcje Grafiki" after "Duch" was turned off, else in "Opcje Dzwieku"
};

class CloseSession {
 public:
  explicit CloseSession(const GameFolder &folder) : folder_(folder), game_(folder) {}
  GameWindow &game() { return game_; }
  std::string log() const { return folder_.read("log.txt"); }
  bool wait_log(const std::string &line, int times, int seconds) {
    return wait_until([&] { return count_in_log(folder_, line) >= times; }, seconds);
  }
  // Presses and lets go, with time for the menu to take the key before the next.
  void key(const std::string &name) {
    game_.press(name, 0.1);
    pause_ms(250);
  }

 private:
  const GameFolder &folder_;
  GameWindow game_;
};

TEST_F(CloseRequests, TheCloseButtonAndTheSignalsSaveAndExitInTheMenuAndMidGame) {
  ASSERT_TRUE(managed_) << "openbox did not start";
  const CloseCase cases[] = {{"close button", request::close_button, true},
                             {"SIGTERM", request::sigterm, false},
                             {"SIGHUP", request::sighup, true}};
  for (const CloseCase &c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    const std::string profile_file = "profiles/Ann/Ann.skp";

    // 1. The first start: a new profile "Ann", then "Opcje", "Opcje Dzwieku", "Dzwiek" one step
    // down (150 to 125), and the request in the main menu's sub-menu.
    {
      CloseSession s(folder);
      ASSERT_TRUE(s.game().wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
      ASSERT_TRUE(s.wait_log("\nMOJE MENU LOOP", 1, 60)) << s.log();
      pause_ms(1500);  // the first-run dialog fades in
      command_output({"/usr/bin/xdotool", "type", "--delay", "120", "Ann"});
      s.key("Return");
      ASSERT_TRUE(wait_until([&] { return folder.exists(profile_file); }, 20)) << s.log();
      // The settings name the new profile while its welcome is still up.
      config named{};
      EXPECT_TRUE(wait_until([&] { return read_config(folder.file("skyhop.cfg"), named) &&
                                          std::string(named.last_profile) == "Ann"; }, 5))
          << "skyhop.cfg does not name the profile before the welcome is answered";
      pause_ms(600);
      s.key("Return");  // the welcome notice
      pause_ms(400);
      for (int i = 0; i < 5; i++) s.key("Down");
      s.key("Return");  // "Opcje"
      if (c.in_graphics) {
        s.key("Return");  // "Opcje Grafiki"
        for (int i = 0; i < 4; i++) s.key("Down");
        s.key("Left");  // "Duch" TAK -> NIE
        EXPECT_FALSE(folder.exists("ghost.cfg")) << "the graphics menu is not left, so nothing saved the option yet";
      } else {
        s.key("Down");
        s.key("Return");  // "Opcje Dzwieku"
        s.key("Left");    // "Dzwiek" 150 -> 125
        profile before{};
        ASSERT_TRUE(decode_profile(folder.read(profile_file), before));
        EXPECT_EQ(before.sound_volume, 150) << "the sound menu is not left, so nothing saved the option yet";
      }

      const auto sent = send(c.how, s.game(), s.game().pid());
      const int code = s.game().wait_exit(10);
      const double seconds = std::chrono::duration<double>(clock_type::now() - sent).count();
      EXPECT_EQ(code, 0) << folder.read("stderr.txt");
      EXPECT_LT(seconds, 1.0);
      std::printf("%s in the menu: ended %.3f s after the request\n", c.name, seconds);
      const std::string log = s.log();
      EXPECT_NE(log.find("Closing on request"), std::string::npos) << log;
      EXPECT_EQ(log.find("Showing credits"), std::string::npos) << "no credits when closing";
      EXPECT_NE(log.find("Saving profile 'Ann'"), std::string::npos) << log;
    }
    profile menu_saved{};
    ASSERT_TRUE(decode_profile(folder.read(profile_file), menu_saved));
    const int volume = c.in_graphics ? 150 : 125;
    EXPECT_EQ(menu_saved.sound_volume, volume);
    if (c.in_graphics) {
      EXPECT_EQ(folder.read("ghost.cfg"), "ghost=0\n") << "every option is kept on closing";
    }
    config cfg{};
    ASSERT_TRUE(read_config(folder.file("skyhop.cfg"), cfg));
    EXPECT_STREQ(cfg.last_profile, "Ann");
    EXPECT_EQ(cfg.times_started, 1);

    // 2. The next start greets Ann at once; "Graj", "Klasyczna Gra", and the request while the
    // game runs: a quit in Ann's statistics.
    {
      CloseSession s(folder);
      ASSERT_TRUE(s.game().wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
      ASSERT_TRUE(s.wait_log("\nMOJE MENU LOOP", 1, 60)) << s.log();
      EXPECT_NE(s.log().find("Game started 2 times"), std::string::npos);
      pause_ms(1200);  // the menu fades in
      s.key("Return");
      s.key("Return");
      ASSERT_TRUE(s.wait_log(" play started\n", 1, 20)) << s.log();
      pause_ms(1000);
      const auto sent = send(c.how, s.game(), s.game().pid());
      const int code = s.game().wait_exit(10);
      const double seconds = std::chrono::duration<double>(clock_type::now() - sent).count();
      EXPECT_EQ(code, 0) << folder.read("stderr.txt");
      EXPECT_LT(seconds, 1.0);
      std::printf("%s mid-game: ended %.3f s after the request\n", c.name, seconds);
      const std::string log = s.log();
      EXPECT_NE(log.find("  game quit by a close request\n"), std::string::npos) << log;
      EXPECT_NE(log.find("Saving profile 'Ann'"), std::string::npos) << log;
    }
    profile game_saved{};
    ASSERT_TRUE(decode_profile(folder.read(profile_file), game_saved));
    EXPECT_EQ(game_saved.games_quit, 1);
    EXPECT_EQ(game_saved.games_played, 0);
    EXPECT_EQ(game_saved.sound_volume, volume);
    ASSERT_TRUE(read_config(folder.file("skyhop.cfg"), cfg));
    EXPECT_EQ(cfg.times_started, 2);
  }
}

}  // namespace
