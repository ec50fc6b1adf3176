// The title screen's tick (greeting, F5, keeping options and settings in step) and the credits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "game/input_flags.h"
#include "support/named_profile.h"
#include "support/work_dir.h"
#include "ui/info_screens.h"
#include "ui/menu_tree.h"
#include "ui/test_input.h"
#include "ui/title_screen.h"

namespace {

TEST(TitleGreeting, GuestRankZeroAndRanked) {
  EXPECT_EQ(title_greeting(named_profile("guest")), "Witaj w Skyhop! wybi.rofil w menu profili.         .");
  EXPECT_EQ(title_greeting(named_profile("GUEST")), "Witaj w Skyhop! wybi.rofil w menu profili.         .");
  EXPECT_EQ(title_greeting(named_profile("Ola")), "  Witaj, Ola! ");
  profile ranked = named_profile("Ola");
  ranked.highest_floor_ever = 120;
  ranked.best_combo_ever = 9;
  ranked.cc_best[0] = 60;
  EXPECT_EQ(title_greeting(ranked), "  Witaj, Ola! Twa ranga to E.");
  // A name with a percent sign is printed, not taken as a pattern.
  EXPECT_EQ(title_greeting(named_profile("a%sb")), "  Witaj, a%sb! ");
}

TEST(TitleLogo, SwaysWithinTenPixelsAndFiveUnits) {
  EXPECT_EQ(title_logo_offset(0), 0);  // cos of a quarter turn less a quarter unit: rounds to 0
  int lowest = 100, highest = -100;
  for (int f = 0; f < 512; f++) {
    lowest = std::min(lowest, title_logo_offset(f));
    highest = std::max(highest, title_logo_offset(f));
    EXPECT_LE(std::abs(title_logo_tilt(f)), 5.0);
  }
  EXPECT_EQ(lowest, -10);
  EXPECT_EQ(highest, 10);
}

class Title : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    config_defaults(cfg);
    controls_reset(player);
    menu_tree_init(tree, cfg, player);
    prof = named_profile("Ola");
    src.cfg = &cfg;
    src.prof = &prof;
    src.tree = &tree;
    src.style = &style;
    src.apply_display = [this](int32_t fullscreen) { calls.push_back("display " + std::to_string(fullscreen)); };
    src.open_browser = [this](const char *address) {
      calls.push_back(std::string("browser ") + address);
      return true;
    };
    src.notify = [this](const char *title, const char *text) {
      calls.push_back(std::string("popup ") + title + " / " + text);
    };
    src.screenshot = [this] { calls.push_back("screenshot"); };
    title_screen_init(title, font);
  }
  config cfg{};
  controls player{};
  menu_tree tree;
  menu_style style;
  profile prof{};
  title_sources src;
  title_screen title;
  std::vector<std::string> calls;
};

// F5 acts on its release. The two held ticks come first, and the first tick also applies the
// display mode. Clearing calls afterwards keeps only what the release does: leave fullscreen
// (display 0), open the browser, then show the popup, in that order.
TEST_F(Title, F5GoesToAWindowBeforeTheBrowserOpens) {
  cfg.fullscreen = -1;
  std::snprintf(cfg.web_address, sizeof cfg.web_address, "%s", "https://skyhop.example.org/");
  title_screen_step(title, src, key_down(KEY_F5));
  title_screen_step(title, src, key_down(KEY_F5));
  calls.clear();
  title_screen_step(title, src, nothing());  // released: now it acts
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "display 0");
  EXPECT_EQ(calls[1], "browser https://skyhop.example.org/");
  EXPECT_EQ(calls[2], "popup Idz na str / Your browser has been opened.");
  EXPECT_EQ(cfg.fullscreen, 0);
  // Only the presence of this line in the log is checked, not its position.
  EXPECT_NE(log_body().find(" calling 'url.dll, FileProtocolHandler https://skyhop.example.org/'"),
            std::string::npos);
}

// The real opener, found on PATH: a fake xdg-open that starts, or none at all. Only a helper that
// started may be reported as an opened browser; otherwise the player is shown the address.
TEST_F(Title, F5SaysTheBrowserOpenedOnlyWhenTheOpenerStarted) {
  std::snprintf(cfg.web_address, sizeof cfg.web_address, "%s", "https://skyhop.example.org/");
  // With no open_browser callback the title uses its own opener. PATH is narrowed to the bin
  // folder, so either the fake xdg-open script written below or nothing at all is found.
  src.open_browser = nullptr;
  const std::filesystem::path bin = std::filesystem::absolute("bin");
  std::filesystem::create_directories(bin);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  struct Case {
    bool installed;
    const char *popup;
  } cases[] = {{true, "popup Idz na str / Your browser has been opened."},
               {false, "popup Idz na str / https://skyhop.example.org/"}};
  // Each case first removes any script from the case before, so the case without a helper really
  // has none on PATH.
  for (const Case &c : cases) {
    std::filesystem::remove(bin / "xdg-open");
    if (c.installed) {
      std::FILE *f = std::fopen((bin / "xdg-open").c_str(), "w");
      ASSERT_TRUE(f);
      std::fputs("#!/bin/sh\nexit 0\n", f);
      std::fclose(f);
      // owner_all includes execute permission. Without it the script could not start, and both
      // cases would end with the address popup.
      std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    // One held tick and one release per case. The release's calls are the only ones kept.
    title_screen_step(title, src, key_down(KEY_F5));
    calls.clear();
    title_screen_step(title, src, nothing());
    ASSERT_GE(calls.size(), 2u) << c.installed;
    EXPECT_EQ(calls[0], "display 0");
    EXPECT_EQ(calls[1], c.popup);
  }
  setenv("PATH", old_path.c_str(), 1);
  // The case without a helper must have left this failure line in the log.
  EXPECT_NE(log_body().find(" could not start xdg-open"), std::string::npos);
}

// While the key that chose the instructions is still held, the screen keeps the menu's picture:
// the page appears only through its fade-in, which starts dark.
namespace instructions_run {
// These counters live at namespace scope because the frame driver takes plain function pointers.
// They keep their values for the whole test run.
int samples = 0;
bool holding = false;
std::vector<int> greens_while_holding;  // the presented picture's green, while the key was held
int presents_after = 0;
// sample is called once per tick. The first four samples hold jump (the choosing key), and Escape
// is held from the 41st on to close the page.
void sample(void *, controls &c, int, tick_keys &keys) {
  samples++;
  holding = samples <= 4;
  c.input_flags = holding ? ACT_JUMP : 0;
  if (samples > 40) keys.held.set(KEY_ESC);
}
// While the key is held, records the green of the centre pixel. Afterwards it only counts
// presents.
void present_picture(void *, BITMAP *picture) {
  if (holding) greens_while_holding.push_back(getg(getpixel(picture, 320, 240)));
  else presents_after++;
}
// Calls tick_callback itself in place of waiting, so the loop advances without real time passing.
void yield(void *) { tick_callback(); }
}  // namespace instructions_run

TEST(Instructions, PageIsNotShownWhileTheChoosingKeyIsHeld) {
  namespace run = instructions_run;
  // The colour depth is set before create_bitmap and makecol, since both depend on it.
  set_color_depth(16);
  back_buffer = create_bitmap(640, 480);
  clear_to_color(back_buffer, makecol(0, 200, 0));  // the menu's picture
  frame_driver d;
  d.sample = run::sample;
  d.present = run::present_picture;
  d.yield = run::yield;
  install_frame_driver(d);
  controls player{};
  controls_reset(player);
  show_instructions(nullptr, player);
  restore_frame_driver();
  destroy_bitmap(back_buffer);
  back_buffer = nullptr;
  // The expected green goes through getg(makecol(...)) at the same depth, so any rounding of green
  // in 16-bit colour is the same on both sides.
  EXPECT_EQ(run::greens_while_holding, std::vector<int>(4, getg(makecol(0, 200, 0))));
  EXPECT_GT(run::presents_after, 16) << "the fade-in, the open page and the fade-out follow";
}

// Five held ticks give one screenshot. After the release tick, a new press gives a second, so
// exactly 2 are counted.
TEST_F(Title, F1TakesOneScreenshotPerPress) {
  for (int i = 0; i < 5; i++) title_screen_step(title, src, key_down(KEY_F1));
  title_screen_step(title, src, nothing());
  title_screen_step(title, src, key_down(KEY_F1));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "screenshot"), 2);
}

// The first tick applies fullscreen -1. Five more unchanged ticks add nothing, and setting 0 adds
// exactly one "display 0" over the next two ticks.
TEST_F(Title, TheDisplayModeIsAppliedOnceAndAgainWhenItsSettingChanges) {
  cfg.fullscreen = -1;
  title_screen_step(title, src, nothing());
  EXPECT_EQ(calls, std::vector<std::string>{"display -1"});
  for (int i = 0; i < 5; i++) title_screen_step(title, src, nothing());
  EXPECT_EQ(calls.size(), 1u) << "an unchanged setting is not applied every tick";
  cfg.fullscreen = 0;
  title_screen_step(title, src, nothing());
  title_screen_step(title, src, nothing());
  EXPECT_EQ(calls, (std::vector<std::string>{"display -1", "display 0"}));
}

// One tick copies the menu values into both cfg and the profile. cfg.rejump -1 reaches
// prof.rejump.
TEST_F(Title, OptionsFlowIntoSettingsAndProfile) {
  option_values &v = tree.values;
  v.sound.value = 75;
  v.music.value = 150;
  v.stars.index = 2;
  v.gravity.index = 0;
  v.floor_size.index = 3;
  v.start_speed.index = 4;
  cfg.rejump = -1;
  // The start-floor limit is the hundreds of highest_floor_ever: 340 gives 3.
  prof.highest_floor_ever = 340;  // start floors 0-3
  v.start_floor.floor = 2;
  title_screen_step(title, src, nothing());
  EXPECT_EQ(cfg.sound_volume, 75);
  EXPECT_EQ(cfg.music_volume, 150);
  EXPECT_EQ(cfg.stars, 2);
  EXPECT_EQ(cfg.gravity, 0);
  EXPECT_EQ(cfg.floor_size, 3);
  EXPECT_EQ(cfg.start_speed, 4);
  EXPECT_EQ(prof.sound_volume, 75);
  EXPECT_EQ(prof.music_volume, 150);
  EXPECT_EQ(prof.rejump, -1);
  EXPECT_EQ(prof.stars, 2);
  EXPECT_EQ(v.start_floor.max, 3);
  EXPECT_EQ(prof.start_floor, 2);
  // tiles is 17 plus 3 per start floor: floor 2 gives 17 + 6.
  EXPECT_EQ(style.tiles, 17 + 3 * 2);
}

TEST_F(Title, StartFloorStopsAtTheProfilesLimit) {
  // 99 gives a limit of 0. Each right press is preceded by an empty tick so it counts as a new
  // press, and the three presses leave the floor at 0.
  prof.highest_floor_ever = 99;
  title_screen_step(title, src, nothing());
  menu_session s;
  style.last_index = 1;
  menu_session_begin(s, tree.graphics.data(), style, title_background(title, src), 0, 0, 0);
  for (int i = 0; i < 3; i++) {
    menu_session_step(s, nothing());
    menu_session_step(s, menu_bits(ACT_RIGHT));
  }
  EXPECT_EQ(tree.values.start_floor.floor, 0);
  EXPECT_EQ(prof.start_floor, 0);

  // 1250 would give 12, but the limit stops at 9. So the twelve presses end at 9, and tiles is 17
  // + 3 * 9.
  prof.highest_floor_ever = 1250;  // 12 hundreds, but 9 is the last start floor
  for (int i = 0; i < 12; i++) {
    menu_session_step(s, nothing());
    menu_session_step(s, menu_bits(ACT_RIGHT));
  }
  title_screen_step(title, src, nothing());
  EXPECT_EQ(tree.values.start_floor.floor, 9);
  EXPECT_EQ(prof.start_floor, 9);
  EXPECT_EQ(style.tiles, 17 + 27);
}

// A change of profile: the menu shows the new profile's start floor and the title, which writes
// the menu's value back into the profile on every tick, keeps it; the old profile's choice
// neither stays in the menu nor reaches the new profile.
TEST_F(Title, StartFloorFollowsEveryChangeOfProfile) {
  profile alpha = named_profile("Alpha"), beta = named_profile("Beta"), gamma = named_profile("Gamma");
  alpha.highest_floor_ever = 500;
  alpha.start_floor = 3;
  beta.highest_floor_ever = 500;
  beta.start_floor = 1;
  gamma.highest_floor_ever = 150;  // only start floors 0 and 1
  // 150 gives a limit of 1, so the stored 4 must come back as 1.
  gamma.start_floor = 4;           // stored by hand beyond the limit: kept within it
  // Fills the menu from cfg and alpha before the first tick, as a start with that profile would.
  menu_values_from_config(tree, cfg, alpha, 0, 0);
  src.prof = &alpha;
  title_screen_step(title, src, nothing());
  ASSERT_EQ(tree.values.start_floor.floor, 3);

  struct change {
    profile *to;
    int floor, max;
  };
  // Each change reloads the menu from the new profile, points src at it and runs one tick. A limit
  // of 500 gives 5; gamma gets floor 1 with max 1.
  for (const change &c : {change{&beta, 1, 5}, change{&gamma, 1, 1}, change{&alpha, 3, 5}}) {
    menu_values_from_profile(tree, *c.to, 0);
    src.prof = c.to;
    title_screen_step(title, src, nothing());
    EXPECT_EQ(tree.values.start_floor.floor, c.floor) << c.to->name;
    EXPECT_EQ(tree.values.start_floor.max, c.max) << c.to->name;
    EXPECT_EQ(c.to->start_floor, c.floor) << c.to->name;
  }
  // Beta still holds 1 after the later switches to gamma and alpha, so the other profiles' choices
  // never reached it.
  EXPECT_EQ(beta.start_floor, 1);
}

// The band starts at the right edge (640) and moves one pixel per tick. After 640 + width ticks it
// sits at -width, fully off the left. The next tick puts it back at 640.
TEST_F(Title, BandRestartsAtTheRightEdgeAfterRunningOut) {
  const int width = title.band.text_width;
  for (int t = 0; t < 640 + width; t++) title_screen_step(title, src, nothing());
  EXPECT_EQ(title.band.position, -width);
  title_screen_step(title, src, nothing());
  EXPECT_EQ(title.band.position, 640);
}

// The loop's cap of 1000 keeps a step that never ends from hanging the test.
TEST(Credits, LastHundredAndFiftyTicksWhileTheMusicFades) {
  credits_state s = credits_open(200);
  std::vector<int> volumes;
  int t = 0;
  while (!credits_step(s, nothing()) && t < 1000) {
    t++;
    volumes.push_back(credits_volume(s));
  }
  EXPECT_EQ(t, CREDITS_TICKS);
  // One tick of the fade takes 200/150, about 1.33, off 200.
  EXPECT_EQ(volumes.front(), 199);  // 200 - 200/150, rounded
  EXPECT_EQ(volumes.back(), 0);
}

TEST(Credits, SilentMusicStillLastsAndEscapeEndsAtOnce) {
  // Starting at volume 0 still runs the full CREDITS_TICKS: the length does not depend on the
  // music.
  credits_state quiet = credits_open(0);
  int t = 0;
  while (!credits_step(quiet, nothing()) && t < 1000) t++;
  EXPECT_EQ(t, CREDITS_TICKS);

  credits_state s = credits_open(250);
  for (int i = 0; i < 30; i++) credits_step(s, nothing());
  EXPECT_TRUE(credits_step(s, key_down(KEY_ESC)));
  // Thirty ticks of 250/150 each take 50 off 250. The tick that reads Escape ends the credits
  // without lowering the volume further.
  EXPECT_EQ(credits_volume(s), 200);  // where the fade had got to
}

TEST(Instructions, CloseOnJumpEscapeOrEnterButNotOnOtherKeys) {
  // Only the player's controls close the page. ACT_LEFT with ACT_PAUSE does not, and the same jump
  // bit on the menu controls is ignored.
  EXPECT_TRUE(instructions_step(player_bits(ACT_JUMP)));
  EXPECT_TRUE(instructions_step(key_down(KEY_ESC)));
  EXPECT_TRUE(instructions_step(key_down(KEY_ENTER)));
  EXPECT_FALSE(instructions_step(player_bits(ACT_LEFT | ACT_PAUSE)));
  EXPECT_FALSE(instructions_step(menu_bits(ACT_JUMP)));  // the menu controls are not read here
}

}  // namespace
