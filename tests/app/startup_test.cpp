// Start-up and shutdown without a display: the loading bar, the hold a key ends, the shutdown's
// saving and its safety after failures, and the real program failing to start.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/startup.h"
#include "base/config.h"
#include "base/display.h"
#include "base/log.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "support/game_run.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

bool is_rgb(BITMAP *b, int x, int y, int r, int g, int bl) { return getpixel(b, x, y) == makecol(r, g, bl); }

// With 4 pixels a step from the middle, n=10 gives a left edge of 320-40=280, and n=53 gives
// 320-212=108, the outline's column, so n=90 stays there too.
TEST(LoaderBar, GrowsFromTheMiddleByFourPixelsAStepUpToTheOutline) {
  // makecol follows the current colour depth, so it is set before the bitmap is made, keeping
  // is_rgb's expected colours in the bitmap's format.
  set_color_depth(16);
  BITMAP *b = create_bitmap(640, 480);
  ASSERT_NE(b, nullptr);
  struct Case {
    int n;
    int left;  // leftmost filled x: 320 - min(4n, 212)
  } cases[] = {{0, 320}, {1, 316}, {10, 280}, {53, 108}, {90, 108}};
  for (const Case &c : cases) {
    clear_to_color(b, makecol(0, 0, 0));
    draw_loader_bar(b, c.n, "Installing timers");
    // The bar is symmetric around x=320, so n=1 fills from 316 to 324.
    const int right = 640 - c.left;
    EXPECT_TRUE(is_rgb(b, c.left, 405, 100, 100, 100)) << c.n;
    EXPECT_TRUE(is_rgb(b, right, 405, 100, 100, 100)) << c.n;
    // Only while the fill stops short of the outline (n=0, 1 and 10) is there a black pixel beside
    // it and the outline's own grey to check; at 108 the fill reaches the outline's column.
    if (c.left > 109) {
      EXPECT_TRUE(is_rgb(b, c.left - 1, 405, 0, 0, 0)) << c.n;
      EXPECT_TRUE(is_rgb(b, right + 1, 405, 0, 0, 0)) << c.n;
      EXPECT_TRUE(is_rgb(b, 108, 405, 150, 150, 150)) << c.n;  // the outline
      EXPECT_TRUE(is_rgb(b, 532, 400, 150, 150, 150)) << c.n;
    }
    // The line under the bar: white across the whole width, the text grey in the middle.
    EXPECT_TRUE(is_rgb(b, 0, 420, 255, 255, 255));
    EXPECT_TRUE(is_rgb(b, 639, 430, 255, 255, 255));
    int grey = 0;
    for (int x = 250; x < 390; x++)
      for (int y = 420; y < 428; y++) grey += is_rgb(b, x, y, 150, 150, 150);
    EXPECT_GT(grey, 50);
    EXPECT_TRUE(is_rgb(b, 320, 431, 0, 0, 0));
  }
  destroy_bitmap(b);
}

// The members are static so the captureless lambdas handed to loading_hold_clock can reach them.
// clock() resets now and rests for each case, but key_at is set by the caller and kept between
// calls.
struct ScriptedClock {
  static inline int now = 0;
  static inline int key_at = -1;
  static inline int rests = 0;
  static loading_hold_clock clock() {
    now = 0;
    rests = 0;
    return {[] { return now; }, [] { return key_at >= 0 && now >= key_at; },
            [] {
              rests++;
              now++;  // one tick per look, as if each rest took 20 ms
            }};
  }
};

TEST(LoadingHold, OneStepEveryTenTicksUntilAKeyOrTheEnd) {
  struct Case {
    int key_at, steps, last_tick;
  } cases[] = {
      {-1, 14, 150},  // steps at 10, 20, ..., 140, over once ticks pass 149
      {37, 3, 37},    // a key ends the hold at once
      {0, 0, 0},      // a key already waiting: no hold at all
  };
  // With key_at=37, steps come at ticks 10, 20 and 30, and the key at tick 37 ends the hold there,
  // giving 3 steps and last_tick 37.
  for (const Case &c : cases) {
    ScriptedClock::key_at = c.key_at;
    EXPECT_EQ(hold_loading_screen(ScriptedClock::clock()), c.steps) << c.key_at;
    EXPECT_EQ(ScriptedClock::now, c.last_tick) << c.key_at;
  }
  // Cleared so that any later use of ScriptedClock starts with no key pending.
  ScriptedClock::key_at = -1;
}

// Each test runs in its own work directory with the log started and default settings, so
// log_body() and the saved files belong to that test alone.
struct Shutdown : InWorkDir {
  void SetUp() override {
    InWorkDir::SetUp();
    log_start();
    shell.library_down = true;  // the tests' library stays up
    config_defaults(current_config);
  }
  void TearDown() override {
    current_profile.reset();
    // Resets init_ok, error_reported and the replay, so a test that fails part-way leaves nothing
    // for the next one.
    shell = game_shell{};
    InWorkDir::TearDown();
  }
};

TEST_F(Shutdown, AfterAStartSavesTheSettingsAndTheProfileBeforeReleasing) {
  ASSERT_TRUE(hiscore_tables_create(hiscore_tables));
  current_profile = profile_create("Ola", true, shell.game_controls);
  ASSERT_TRUE(current_profile);
  current_config.music_volume = 44;
  current_config.sound_volume = 55;
  // Marks the start as successful; the failed-start test leaves it at 0, and there nothing is
  // saved.
  shell.init_ok = 1;
  shell.current_replay.reset(replay_create(16));  // the replay the player last chose
  back_buffer = create_bitmap(640, 480);
  uninit_game();
  // Everything from UNINIT on is compared, so the order is checked: the settings and profile are
  // saved before anything is freed.
  EXPECT_EQ(log_body().substr(log_body().find("\nUNINIT")),
            "\nUNINIT\nSaving config\nSaving profile 'Ola'\nFreeing sound memory\n"
            "Freeing custom character memory\nUnloading datafile\nFree buffer memory\n"
            "Free highscore tables\nFree player\n");
  EXPECT_TRUE(fs::exists("skyhop.cfg"));
  profile_ptr saved = profile_load("Ola", shell.game_controls);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->music_volume, 44);
  EXPECT_EQ(saved->sound_volume, 55);
  EXPECT_EQ(back_buffer, nullptr);
  EXPECT_FALSE(shell.current_replay);
  EXPECT_FALSE(hiscore_tables[0]);
  EXPECT_EQ(shell.init_ok, 0);
}

TEST_F(Shutdown, AfterAFailedStartSavesNothingAndCanRunTwice) {
  // The command line fails first: nothing else was created.
  char program[] = "skyhop", option[] = "-nonsense", file[] = "x.skr";
  char *argv[] = {program, option, file};
  // An unknown option fails at the command line, before the hiscore tables or the profile are
  // made.
  EXPECT_FALSE(init_game(3, argv));
  EXPECT_EQ(shell.error_reported, 1);
  uninit_game();
  // The second call must find everything already released and neither crash nor log any saving.
  uninit_game();
  const std::string log = log_body();
  EXPECT_EQ(log.find("Saving"), std::string::npos) << log;
  EXPECT_EQ(log.find("Creating hiscore tables"), std::string::npos) << log;
  EXPECT_NE(log.find("\nUNINIT\nFreeing sound memory\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists("skyhop.cfg"));
  EXPECT_FALSE(fs::exists("profiles"));
}

// Runs the real program in a copied folder; an empty DISPLAY makes the start fail after the
// settings are read.
TEST(StartupProgram, WithoutADisplayFailsCleanlyAndSavesNothing) {
  GameFolder folder;
  const RunResult run = run_game(folder, {}, {"DISPLAY="});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::string log = folder.read("log.txt");
  for (const char *line : {"\nINIT GAME\n", "Creating hiscore tables\n", "Initiating controls\n",
                           "wczyty. config file\n", "Game started 1 times\n", "* Failed to initialize the game *\n",
                           "Cleaning up Allegro\n\nUNINIT\nFreeing sound memory\n", "Exiting Allegro\nDone...\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("Saving"), std::string::npos) << log;
  EXPECT_FALSE(folder.exists("skyhop.cfg"));
  EXPECT_FALSE(folder.exists("profiles"));
  EXPECT_NE(run.err.find("Failed to initialize the game."), std::string::npos) << run.err;
}

}  // namespace
