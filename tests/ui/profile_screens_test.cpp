// The profile view, the profile chooser with creating and deleting, and the first-run dialog,
// driven headless over real profile files in a private folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "base/config.h"
#include "base/controls.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "game/input_flags.h"
#include "support/named_profile.h"
#include "support/work_dir.h"
#include "ui/first_run.h"
#include "ui/profile_chooser.h"
#include "ui/profile_view.h"
#include "ui/test_input.h"

namespace {

bool has_line(const std::vector<paper_line> &lines, const std::string &text) {
  return std::any_of(lines.begin(), lines.end(), [&](const paper_line &l) { return l.text == text; });
}

TEST(ProfileView, NewProfileNeedsOnlyFloorFiftyForTheFirstRank) {
  const std::vector<paper_line> lines = profile_view_lines(named_profile("Ola"), 470);
  auto at = std::find_if(lines.begin(), lines.end(), [](const paper_line &l) { return l.text == "To reach next rank:"; });
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(at->x, 150);
  EXPECT_EQ(at->y, 350);
  ASSERT_LT(at + 1, lines.end());
  EXPECT_EQ((at + 1)->text, " - Get to floor 50!");
  EXPECT_EQ((at + 1)->y, 360);
  EXPECT_TRUE(at + 2 == lines.end() || (at + 2)->text.empty());
  EXPECT_TRUE(has_line(lines, "Time played:    brak"));
}

TEST(ProfileView, TopRankHasNothingLeftToReach) {
  profile p = named_profile("Ace");
  p.highest_floor_ever = 2000;
  p.best_combo_ever = 700;
  p.top_floor_no_combo = 1300;
  p.cc_best[0] = 150;
  EXPECT_FALSE(has_line(profile_view_lines(p, 470), "To reach next rank:"));
}

TEST(ProfileView, ScoresAndClockColumnsStartTogetherBelowTheRule) {
  profile p = named_profile("Ola");
  p.games_played = 3;
  p.cc_best = {60, 40, 0, 0, 0};
  p.cc_games = {3, 2, 0, 0, 0};
  p.cc_total = {150, 70, 0, 0, 0};
  const std::vector<paper_line> lines = profile_view_lines(p, 470);
  const std::string rule(61, '-');
  auto first_rule = std::find_if(lines.begin(), lines.end(), [&](const paper_line &l) { return l.text == rule; });
  ASSERT_NE(first_rule, lines.end());
  EXPECT_EQ(first_rule->y, 45 + 6 * 10);  // six lines of the general block
  auto score = std::find_if(lines.begin(), lines.end(), [](const paper_line &l) { return l.text.rfind("Best score ever:", 0) == 0; });
  auto clock = std::find_if(lines.begin(), lines.end(), [](const paper_line &l) { return l.text.rfind("Clock Challenge 1:", 0) == 0; });
  ASSERT_NE(score, lines.end());
  ASSERT_NE(clock, lines.end());
  EXPECT_EQ(score->y, first_rule->y + 20);  // after the rule and its empty line
  EXPECT_EQ(clock->y, score->y);
  EXPECT_EQ(score->x, 85);
  EXPECT_EQ(clock->x, 290);
  // The closing rule sits below the longer column.
  auto last_rule = std::find_if(lines.rbegin(), lines.rend(), [&](const paper_line &l) { return l.text == rule; });
  ASSERT_NE(last_rule, lines.rend());
  int lowest = 0;
  for (auto l = lines.begin(); l != last_rule.base() - 1; ++l) lowest = std::max(lowest, l->y);
  EXPECT_GT(last_rule->y, lowest);
}

TEST(ProfileView, OpeningJumpDoesNotCloseItATypedKeyDoes) {
  set_color_depth(16);
  bitmap_owner under(create_bitmap(640, 480));
  profile_view_state s = profile_view_open(under.get(), named_profile("Ola"), nullptr);
  for (int t = 0; t < 20; t++) EXPECT_FALSE(profile_view_step(s, player_bits(ACT_JUMP)));
  EXPECT_EQ(s.at, profile_view_state::phase::wait_release);
  for (int t = 0; t < 40; t++) profile_view_step(s, nothing());
  EXPECT_EQ(s.y, 15);
  profile_view_step(s, typed(KEY_Q, 'q'));
  int t = 0;
  while (!profile_view_step(s, nothing()) && t < 100) t++;
  EXPECT_GT(s.y, 480);
  EXPECT_LT(t, 30);
}

// ---- Chooser and first run, over real files ----

class ProfileScreens : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    controls_reset(player);
    controls_reset(menu);
    env.player = &player;
    env.menu = &menu;
    set_color_depth(16);  // the game's depth: the screens darken pictures translucently
    under.reset(create_bitmap(640, 480));
  }
  void make(const char *name) { ASSERT_TRUE(profile_create(name, false, player)); }
  std::vector<std::string> fresh_list() {
    profile_list_rebuild();
    std::vector<std::string> list = profile_list;
    std::sort(list.begin() + 1, list.end());  // directory order is the file system's
    return list;
  }
  void open_chooser(const char *current) { s = profile_chooser_open(under.get(), current, list, nullptr); }
  void key(int scancode, char ascii = 0) {
    profile_chooser_step(s, typed(scancode, ascii), env);
    profile_chooser_step(s, nothing(), env);
  }
  // As many moves as the list has rows at most: a chooser that stops moving (a popup opened)
  // fails here instead of taking keys for ever.
  void select(const std::string &name) {
    auto at = std::find(list.begin(), list.end(), name);
    ASSERT_NE(at, list.end());
    const int target = int(at - list.begin());
    for (std::size_t moves = 0; moves <= list.size() && s.selected != target; moves++)
      key(s.selected < target ? KEY_DOWN : KEY_UP);
    ASSERT_EQ(s.selected, target) << "the chooser stopped following the keys";
  }
  // Ticks until the popup is open and answers it: yes moves to yes first.
  void answer(bool yes) {
    profile_chooser_step(s, nothing(), env);
    if (yes) profile_chooser_step(s, menu_bits(ACT_LEFT), env);
    profile_chooser_step(s, menu_bits(ACT_JUMP), env);
    profile_chooser_step(s, nothing(), env);
  }
  void type(const std::string &text) {
    for (char c : text) profile_chooser_step(s, typed(0, c), env);
  }
  controls player{}, menu{};
  profile_screen_env env;
  bitmap_owner under;
  std::vector<std::string> list;
  profile_chooser_state s;
};

TEST_F(ProfileScreens, ChooserDeletesOnlyProfilesNotInUseAndNeverGuest) {
  make("guest");
  make("Ola");
  make("zed");
  list = fresh_list();
  open_chooser("OLA");
  for (const char *name : {"guest", "Ola"}) {
    select(name);
    key(KEY_DEL);
    EXPECT_EQ(s.at, profile_chooser_state::phase::list) << name;
  }
  select("CREATE NEW PROFILE");
  key(KEY_DEL);
  EXPECT_EQ(s.at, profile_chooser_state::phase::list);

  select("zed");
  ASSERT_EQ(s.selected, 3);  // the last slot
  key(KEY_DEL);
  ASSERT_EQ(s.at, profile_chooser_state::phase::asking);
  EXPECT_EQ(s.popup.title, "Really delete 'zed'?");
  EXPECT_EQ(s.popup.text, "WARNING: It will be gone forever.");
  answer(false);
  EXPECT_TRUE(std::filesystem::exists("profiles/zed/zed.skp"));
  key(KEY_DEL);
  answer(true);
  EXPECT_EQ(s.at, profile_chooser_state::phase::list);
  EXPECT_FALSE(std::filesystem::exists("profiles/zed/zed.skp"));
  EXPECT_EQ(int(list.size()), 3);
  EXPECT_EQ(s.selected, 2);  // the selection stays inside the shorter list
}

TEST_F(ProfileScreens, ChooserScrollsPastSixteenAndKeepsTheLastSlot) {
  for (int i = 0; i < 20; i++) make(("p" + std::to_string(10 + i)).c_str());
  list = fresh_list();
  open_chooser("p10");
  for (int i = 0; i < 25; i++) key(KEY_DOWN);
  EXPECT_EQ(s.selected, 20);
  EXPECT_EQ(s.first, 5);
  for (int i = 0; i < 19; i++) key(KEY_UP);
  EXPECT_EQ(s.selected, 1);
  EXPECT_EQ(s.first, 1);
  key(KEY_UP);
  key(KEY_UP);
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.first, 0);
}

TEST_F(ProfileScreens, ChooserCreatesWithUnderscoresAndRefusesATakenName) {
  make("guest");
  list = fresh_list();
  open_chooser("guest");
  key(KEY_ENTER, '\r');
  ASSERT_EQ(s.at, profile_chooser_state::phase::naming);
  type("Ann Lee!");
  key(KEY_ENTER, '\r');
  ASSERT_EQ(s.at, profile_chooser_state::phase::telling);
  EXPECT_EQ(s.popup.text, "Profile created!");
  answer(false);
  ASSERT_EQ(s.at, profile_chooser_state::phase::changed);
  EXPECT_EQ(s.popup.text, "Now using profile 'Ann_Lee_'");
  answer(false);
  int t = 0;
  while (!profile_chooser_step(s, nothing(), env) && t < 100) t++;
  ASSERT_TRUE(s.chosen);
  EXPECT_STREQ(s.chosen->name, "Ann_Lee_");
  EXPECT_TRUE(std::filesystem::exists("profiles/Ann_Lee_/Ann_Lee_.skp"));

  open_chooser("guest");
  key(KEY_ENTER, '\r');
  type("Ann_Lee_");
  key(KEY_ENTER, '\r');
  EXPECT_EQ(s.popup.text, "Failed to create profile.");
  answer(false);
  EXPECT_EQ(s.at, profile_chooser_state::phase::list);
  key(KEY_ESC);
  while (!profile_chooser_step(s, nothing(), env) && t < 200) t++;
  EXPECT_FALSE(s.chosen);
}

// Creating a profile on a full disk: "Failed to create profile.", the chooser goes on with the
// profiles it had, the new name is not listed and nothing is left behind but empty folders.
TEST_F(ProfileScreens, ChooserCreatingOnAFullDiskSaysSoAndGoesOn) {
  make("guest");
  list = fresh_list();
  const auto before = files_below_here();
  open_chooser("guest");
  key(KEY_ENTER, '\r');
  ASSERT_EQ(s.at, profile_chooser_state::phase::naming);
  type("Ann");
  {
    FullDisk full(100);
    key(KEY_ENTER, '\r');
  }
  ASSERT_EQ(s.at, profile_chooser_state::phase::telling);
  EXPECT_EQ(s.popup.text, "Failed to create profile.");
  answer(false);
  EXPECT_EQ(s.at, profile_chooser_state::phase::list);
  expect_files_as_before(before);
  EXPECT_EQ(fresh_list(), list);
  select("guest");
  key(KEY_SPACE, ' ');
  ASSERT_TRUE(s.chosen);
  EXPECT_STREQ(s.chosen->name, "guest");
}

// Changing the profile through the real screen while the disk is full: the old profile's save
// and the settings file's fail and both stay byte for byte as they were, and the game goes on
// with the chosen profile (the settings in memory name it). Keys come from a script through the
// frame driver: Up to the top, Down to "Ola", Space, then Enter now and then for the notice.
TEST_F(ProfileScreens, ChangingProfileOnAFullDiskKeepsTheFilesAndGoesOn) {
  make("guest");
  make("Ola");
  list = fresh_list();
  const auto ola = std::find(list.begin(), list.end(), "Ola");
  ASSERT_NE(ola, list.end());
  config_defaults(current_config);
  std::snprintf(current_config.last_profile, sizeof current_config.last_profile, "guest");
  ASSERT_TRUE(config_file_write());
  profile_ptr current = profile_load("guest", player);
  ASSERT_TRUE(current);
  current->games_played = 7;  // what the failed save would have written
  const auto before = files_below_here();

  struct script_t {
    std::vector<screen_input> ticks;
    std::size_t next = 0;
  } script;
  for (int i = 0; i < 5; i++) script.ticks.insert(script.ticks.end(), {typed(KEY_UP, 0), nothing()});
  for (auto at = list.begin(); at != ola; at++) script.ticks.insert(script.ticks.end(), {typed(KEY_DOWN, 0), nothing()});
  script.ticks.insert(script.ticks.end(), {typed(KEY_SPACE, ' '), nothing()});
  const screen_input enter = typed(KEY_ENTER, '\r') | key_down(KEY_ENTER) | key_down(KEY_SPACE);
  for (int i = 0; i < 100; i++) script.ticks.insert(script.ticks.end(), {enter, nothing()});
  frame_driver driver;
  driver.user = &script;
  driver.sample = [](void *user, controls &c, int, tick_keys &keys) {
    auto &t = *static_cast<script_t *>(user);
    const screen_input now = t.next < t.ticks.size() ? t.ticks[t.next] : typed(KEY_ESC, 27) | key_down(KEY_ESC);
    t.next++;
    c.input_flags = 0;
    keys = now.keys;
  };
  driver.yield = [](void *) { tick_callback(); };
  driver.present = [](void *, BITMAP *) {};
  BITMAP *const saved_back_buffer = back_buffer;
  back_buffer = under.get();
  install_frame_driver(driver);
  std::vector<std::string> told;
  env.tell = [&](const char *title, const char *text) { told.push_back(std::string(title) + " / " + text); };
  std::vector<bool> settings_saved;
  bool changed = false;
  {
    FullDisk full(100);
    changed = change_profile(current, current_config, list, env, [&] { settings_saved.push_back(config_file_write()); });
  }
  restore_frame_driver();
  back_buffer = saved_back_buffer;

  EXPECT_TRUE(changed);
  EXPECT_LT(script.next, script.ticks.size()) << "ended by the script, not by the Escape after it";
  ASSERT_TRUE(current);
  EXPECT_STREQ(current->name, "Ola");
  EXPECT_STREQ(current_config.last_profile, "Ola");
  EXPECT_EQ(settings_saved, std::vector<bool>{false});
  EXPECT_EQ(told, std::vector<std::string>{"Ooops! / Failed to save profile."});
  expect_files_as_before(before);
}

// Twins that differ only in case, made by an earlier version: each is listed, loads and is
// deleted by its own file; only the exact names of the profile in use and of "guest" are kept
// from deletion.
TEST_F(ProfileScreens, TwinsOfAnEarlierVersionLoadListAndDeleteEachByItsOwnFile) {
  make("guest");
  make("Zed");
  for (const auto &[original, twin] : {std::pair{"Zed", "zed"}, std::pair{"guest", "Guest"}}) {
    profile_ptr p = profile_load(original, player);
    ASSERT_TRUE(p);
    std::snprintf(p->name, sizeof p->name, "%s", twin);
    ASSERT_EQ(profile_save(*p, player), 0);
  }
  list = fresh_list();
  EXPECT_EQ(list, (std::vector<std::string>{"CREATE NEW PROFILE", "Guest", "Zed", "guest", "zed"}));
  for (const char *name : {"Guest", "Zed", "guest", "zed"}) {
    profile_ptr p = profile_load(name, player);
    ASSERT_TRUE(p) << name;
    EXPECT_STREQ(p->name, name);
  }

  open_chooser("Zed");
  for (const char *kept : {"Zed", "guest"}) {
    select(kept);
    key(KEY_DEL);
    EXPECT_EQ(s.at, profile_chooser_state::phase::list) << kept;
  }
  for (const char *twin : {"zed", "Guest"}) {
    select(twin);
    key(KEY_DEL);
    ASSERT_EQ(s.at, profile_chooser_state::phase::asking) << twin;
    answer(true);
    EXPECT_FALSE(std::filesystem::exists(std::string("profiles/") + twin)) << twin;
  }
  EXPECT_TRUE(std::filesystem::exists("profiles/Zed/Zed.skp"));
  EXPECT_TRUE(std::filesystem::exists("profiles/guest/guest.skp"));
  EXPECT_EQ(fresh_list(), (std::vector<std::string>{"CREATE NEW PROFILE", "Zed", "guest"}));
}

// The chooser refuses a name that differs from an existing one only in case.
TEST_F(ProfileScreens, ChooserRefusesANameTakenWithoutRegardToCase) {
  make("guest");
  make("Zed");
  list = fresh_list();
  for (const char *name : {"zed", "Guest"}) {
    open_chooser("Zed");
    key(KEY_ENTER, '\r');
    type(name);
    key(KEY_ENTER, '\r');
    ASSERT_EQ(s.at, profile_chooser_state::phase::telling) << name;
    EXPECT_EQ(s.popup.text, "Failed to create profile.") << name;
    EXPECT_FALSE(std::filesystem::exists(std::string("profiles/") + name)) << name;
  }
}

// A failed creation in the chooser leaves the bindings of the profile in use as they were.
TEST_F(ProfileScreens, ChooserCreatingOnAFullDiskKeepsTheKeysInUse) {
  make("guest");
  list = fresh_list();
  player.key_left = KEY_R;
  open_chooser("guest");
  key(KEY_ENTER, '\r');
  type("Ann");
  {
    FullDisk full(100);
    key(KEY_ENTER, '\r');
  }
  EXPECT_EQ(s.popup.text, "Failed to create profile.");
  EXPECT_EQ(player.key_left, KEY_R);
}

TEST_F(ProfileScreens, ChooserLoadsAnotherProfileAndReportsABrokenOne) {
  make("guest");
  make("Ola");
  list = fresh_list();
  std::FILE *f = std::fopen("profiles/Ola/Ola.skp", "r+b");
  ASSERT_TRUE(f);
  std::fputc('X', f);  // the magic no longer matches its check
  std::fclose(f);
  open_chooser("guest");
  select("Ola");
  key(KEY_ENTER, '\r');
  ASSERT_EQ(s.at, profile_chooser_state::phase::telling);
  EXPECT_EQ(s.popup.title, "wybie. profil ");
  EXPECT_EQ(s.popup.text, "The profile you selected is broken.");
  answer(false);
  select("guest");
  key(KEY_SPACE, ' ');
  ASSERT_TRUE(s.chosen);
  EXPECT_STREQ(s.chosen->name, "guest");
}

// The list reads the player's controls for the joystick only; its popups answer to the player's
// own keys as well, so a jump rebound to A closes them like any other popup.
TEST_F(ProfileScreens, PopupsAnswerThePlayersReboundKeys) {
  make("guest");
  make("Ola");
  make("zed");
  list = fresh_list();
  std::FILE *f = std::fopen("profiles/Ola/Ola.skp", "r+b");
  ASSERT_TRUE(f);
  std::fputc('X', f);
  std::fclose(f);
  player.key_jump = KEY_A;
  player.key_left = KEY_Q;
  open_chooser("guest");
  select("Ola");
  key(KEY_ENTER, '\r');
  ASSERT_EQ(s.at, profile_chooser_state::phase::telling);
  profile_chooser_step(s, nothing(), env);  // open
  profile_chooser_step(s, key_down(KEY_A), env);
  profile_chooser_step(s, nothing(), env);
  ASSERT_EQ(s.at, profile_chooser_state::phase::list) << "A (the player's jump) closes the notice";

  // The delete question: the player's left key moves the answer to yes, the jump key takes it.
  select("zed");
  key(KEY_DEL);
  ASSERT_EQ(s.at, profile_chooser_state::phase::asking);
  profile_chooser_step(s, nothing(), env);
  profile_chooser_step(s, key_down(KEY_Q), env);
  profile_chooser_step(s, nothing(), env);
  profile_chooser_step(s, key_down(KEY_A), env);
  profile_chooser_step(s, nothing(), env);
  EXPECT_EQ(s.at, profile_chooser_state::phase::list);
  EXPECT_FALSE(std::filesystem::exists("profiles/zed/zed.skp"));
}

TEST_F(ProfileScreens, JoystickMakesKeyPressesEveryTwentyTicks) {
  for (const char *n : {"a1", "a2", "a3", "a4"}) make(n);
  list = fresh_list();
  open_chooser("a1");
  // A press at once, then one each time the 20-tick timer has run down: ticks 0, 21, 42.
  for (int t = 0; t < 42; t++) profile_chooser_step(s, player_bits(ACT_DOWN), env);
  EXPECT_EQ(s.selected, 2);
  profile_chooser_step(s, player_bits(ACT_DOWN), env);
  EXPECT_EQ(s.selected, 3);
  profile_chooser_step(s, nothing(), env);
  profile_chooser_step(s, player_bits(ACT_UP), env);  // let go: the next press acts at once
  EXPECT_EQ(s.selected, 2);
}

class FirstRun : public ProfileScreens {
 protected:
  void SetUp() override {
    ProfileScreens::SetUp();
    f = first_run_open(under.get(), nullptr);
    f.entry.released = true;
  }
  bool tick(const screen_input &in) { return first_run_step(f, in, env); }
  void close_popup() {
    tick(nothing());
    tick(menu_bits(ACT_JUMP));
    tick(nothing());
  }
  first_run_state f;
};

TEST_F(FirstRun, EscapeLeavesThePlayerOnGuest) {
  tick(typed(KEY_ESC, 27));
  ASSERT_EQ(f.at, first_run_state::phase::telling);
  EXPECT_EQ(f.popup.title, "Oh Well...");
  EXPECT_EQ(f.popup.text, "You can create a profile later in the OPTIONS menu.");
  close_popup();
  EXPECT_EQ(f.at, first_run_state::phase::done);
  ASSERT_TRUE(f.chosen);
  EXPECT_STREQ(f.chosen->name, "guest");
}

TEST_F(FirstRun, TakenNameAsksAgainAndANewNameIsCreated) {
  make("Ola");
  tick(nothing());
  for (char c : std::string("Ola")) tick(typed(0, c));
  tick(typed(KEY_ENTER, '\r'));
  ASSERT_EQ(f.at, first_run_state::phase::telling);
  EXPECT_EQ(f.popup.title, "Ooops!");
  EXPECT_EQ(f.popup.text, "That profile name is taken.");
  close_popup();
  EXPECT_EQ(f.at, first_run_state::phase::naming);
  EXPECT_EQ(f.entry.text, "Ola");  // the typed name is kept for the next pass
  tick(nothing());
  for (char c : std::string(" Nowak")) tick(typed(0, c));
  tick(typed(KEY_ENTER, '\r'));
  EXPECT_EQ(f.popup.title, "Witaj   Ola_Nowak!");
  EXPECT_EQ(f.popup.text, "Twoj profil zostal utworzony! ");
  close_popup();
  ASSERT_TRUE(f.chosen);
  EXPECT_STREQ(f.chosen->name, "Ola_Nowak");
}

// A creation that fails for another reason than a taken name says so, and the keys in use stay.
TEST_F(FirstRun, FailedCreationSaysSoAndKeepsTheKeys) {
  player.key_left = KEY_R;
  tick(nothing());
  for (char c : std::string("Ann")) tick(typed(0, c));
  {
    FullDisk full(100);
    tick(typed(KEY_ENTER, '\r'));
  }
  ASSERT_EQ(f.at, first_run_state::phase::telling);
  EXPECT_EQ(f.popup.text, "Failed to create profile.");
  EXPECT_EQ(player.key_left, KEY_R);
  close_popup();
  EXPECT_EQ(f.at, first_run_state::phase::naming);
  EXPECT_FALSE(f.chosen);

  // A name taken without regard to case is a taken name.
  make("guest");
  tick(nothing());
  for (int i = 0; i < 3; i++) tick(typed(KEY_BACKSPACE, 8));
  for (char c : std::string("GUEST")) tick(typed(0, c));
  tick(typed(KEY_ENTER, '\r'));
  EXPECT_EQ(f.popup.text, "That profile name is taken.");
  EXPECT_FALSE(std::filesystem::exists("profiles/GUEST"));
}

// Typed with a Polish keyboard: the letters arrive only as Unicode characters.
TEST_F(FirstRun, PolishNameKeepsItsLetters) {
  tick(nothing());
  for (char32_t c : std::u32string(U"\u0141\u00f3d\u017a \u017b\u00f3\u0142w")) tick(typed_unicode(KEY_A, int(c)));
  tick(typed(KEY_ENTER, '\r'));
  EXPECT_EQ(f.popup.title, "Witaj   Lodz_Zolw!");
  close_popup();
  ASSERT_TRUE(f.chosen);
  EXPECT_STREQ(f.chosen->name, "Lodz_Zolw");
}

TEST_F(FirstRun, EmptyNameAndTabStartAgain) {
  tick(nothing());
  tick(typed(KEY_ENTER, '\r'));
  EXPECT_EQ(f.at, first_run_state::phase::naming);
  tick(nothing());
  tick(typed(KEY_TAB, '\t'));
  EXPECT_EQ(f.at, first_run_state::phase::naming);
  EXPECT_FALSE(f.chosen);
}

}  // namespace
