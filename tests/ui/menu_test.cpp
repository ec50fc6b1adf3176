// The menu engine and the game's menu tables, driven headless one tick at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/controls.h"
#include "game/input_flags.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/test_input.h"

namespace {

// One expected menu_item: its label, the codes for choosing it and for left and right, its flags
// without MENU_LAST, and the value it must point at.
struct row {
  const char *label;
  int32_t action, left, right, flags;
  const void *value;
};

// The count is asserted first, so a menu of the wrong length stops here before the loop indexes
// past its end; MENU_SELECTED is masked off since the highlight moves as a session runs.
void expect_table(const char *name, const menu_item *menu, const std::vector<row> &rows) {
  ASSERT_EQ(menu_count(menu), int(rows.size())) << name;
  for (size_t i = 0; i < rows.size(); i++) {
    const menu_item &it = menu[i];
    const row &r = rows[i];
    SCOPED_TRACE(std::string(name) + " row " + std::to_string(i));
    EXPECT_STREQ(it.text, r.label);
    EXPECT_EQ(it.action, r.action);
    EXPECT_EQ(it.left_action, r.left);
    EXPECT_EQ(it.right_action, r.right);
    // With 7 rows only i = 6 expects MENU_LAST, so the flag on an earlier row, or its absence on
    // the last, fails that row.
    const int32_t last = i + 1 == rows.size() ? MENU_LAST : 0;
    EXPECT_EQ(it.flags & ~MENU_SELECTED, r.flags | last);
    EXPECT_EQ(it.value, r.value);
  }
}

// A fresh tree per test from default settings and controls; the items point into cfg, player and
// tree.values, and cfg and player are declared before tree, so tree is destroyed before them.
class MenuTree : public ::testing::Test {
 protected:
  void SetUp() override {
    config_defaults(cfg);
    controls_reset(player);
    menu_tree_init(tree, cfg, player);
  }
  config cfg{};
  controls player{};
  menu_tree tree;
};

// Values are compared by address: choice, slider, start-floor and character items point into
// tree.values, while toggles and key items point straight at cfg and player fields.
TEST_F(MenuTree, EveryTableAsTheGameDefinesIt) {
  option_values &v = tree.values;
  expect_table("main", tree.main.data(),
               {{"Graj", CMD_SUBMENU, 0, 0, 0, tree.play.data()},
                {"Instrukcje", CMD_INSTRUCTIONS, 0, 0, 0, nullptr},
                {"Profil", CMD_SUBMENU, 0, 0, 0, tree.profile.data()},
                {"Wyniki", CMD_HISCORES, 0, 0, 0, nullptr},
                {"Powtorka", CMD_REPLAYS, 0, 0, 0, nullptr},
                {"Opcje", CMD_SUBMENU, 0, 0, 0, tree.options.data()},
                {"Wyjdz", CMD_EXIT, 0, 0, 0, nullptr}});
  expect_table("play", tree.play.data(),
               {{"Klasyczna Gra", CMD_PLAY_CLASSIC, 0, 0, 0, nullptr},
                {"Wlasna Gra", CMD_SUBMENU, 0, 0, 0, tree.custom_game.data()},
                {"Wyzwanie Dnia", CMD_PLAY_DAILY, 0, 0, 0, nullptr},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("custom", tree.custom_game.data(),
               {{"Rozpocznij Gre", CMD_PLAY_CUSTOM, 0, 0, 0, nullptr},
                {"Szybkosc", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.start_speed},
                {"Poziomy", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.floor_size},
                {"Grawitacja", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.gravity},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("profile", tree.profile.data(),
               {{"Zobacz Profil", CMD_VIEW_PROFILE, 0, 0, 0, nullptr},
                {"Zmien Profil", CMD_CHANGE_PROFILE, 0, 0, 0, nullptr},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("options", tree.options.data(),
               {{"Opcje Grafiki", CMD_SUBMENU, 0, 0, 0, tree.graphics.data()},
                {"Opcje Dzwieku", CMD_SUBMENU, 0, 0, 0, tree.sound.data()},
                {"Sterowanie", CMD_SUBMENU, 0, 0, 0, tree.controls_menu.data()},
                {"Online", CMD_SUBMENU, 0, 0, 0, tree.online.data()},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("online", tree.online.data(),
               {{"Online", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.online},
                {"Adres Serwera", CMD_ONLINE_ADDRESS, 0, 0, 0, nullptr},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("graphics", tree.graphics.data(),
               {{"Postac", 0, CMD_CHARACTER_PREV, CMD_CHARACTER_NEXT, MENU_CHARACTER, &v.character},
                {"Poziom Startowy", 0, CMD_START_FLOOR_DOWN, CMD_START_FLOOR_UP, MENU_START_FLOOR, &v.start_floor},
                {"Gwiazki", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.stars},
                {"Pelny ekran", CMD_TOGGLE, CMD_TOGGLE, CMD_TOGGLE, MENU_TOGGLE, &cfg.fullscreen},
                {"Duch", 0, CMD_CHOICE_NEXT, CMD_CHOICE_PREV, MENU_CHOICE, &v.ghost},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("sound", tree.sound.data(),
               {{"Dzwiek", 0, CMD_SLIDER_DOWN, CMD_SLIDER_UP, MENU_SLIDER, &v.sound},
                {"Muzyka\\", 0, CMD_SLIDER_DOWN, CMD_SLIDER_UP, MENU_SLIDER, &v.music},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("controls", tree.controls_menu.data(),
               {{"LEWO", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_left},
                {"PRAWO", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_right},
                {"SKOK", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_jump},
                {"PAUZA", CMD_BIND_KEY, 0, 0, MENU_KEY, &player.key_pause},
                {"MultiSkok", CMD_TOGGLE, CMD_TOGGLE, CMD_TOGGLE, MENU_TOGGLE, &cfg.rejump},
                {"Wstecz", CMD_BACK, 0, 0, 0, nullptr}});
  expect_table("after game", tree.after_game.data(),
               {{"Od nowa", CMD_PLAY_CLASSIC, 0, 0, 0, nullptr},
                {"Powtorka", CMD_VIEW_REPLAY, 0, 0, 0, nullptr},
                {"Zapisz pow.", CMD_SAVE_REPLAY, 0, 0, 0, nullptr},
                {"Zobacz Profil", CMD_VIEW_PROFILE, 0, 0, 0, nullptr},
                {"Moje Menu", CMD_BACK, 0, 0, 0, nullptr}});
}

TEST_F(MenuTree, ValueListsAndSliders) {
  const struct { const menu_choice *c; std::vector<std::string> texts; } lists[] = {
      {&tree.values.start_speed, {"Insane", "szybko.", "Szybc.", "Szyb", "niska", "zwykla"}},
      {&tree.values.floor_size, {"dlu.", "zwykla", "krotkie", "b.krotk.", "bb.k"}},
      {&tree.values.gravity, {"Helowa", "zwykla", "NISKA"}},
      {&tree.values.stars, {"Lots", "Some", "Brak"}},
      {&tree.values.ghost, {"TAK", "NIE"}},
  };
  // The count is asserted before the texts are read, so a shorter list stops the loop.
  for (const auto &l : lists) {
    ASSERT_EQ(l.c->count, int(l.texts.size()));
    for (int i = 0; i < l.c->count; i++) EXPECT_EQ(l.c->texts[i], l.texts[i]);
  }
  // 0 to 250 in steps of 25 is ten steps, which format_menu_item draws as ten marks.
  for (const menu_slider *s : {&tree.values.sound, &tree.values.music}) {
    EXPECT_EQ(s->min, 0);
    EXPECT_EQ(s->max, 250);
    EXPECT_EQ(s->step, 25);
  }
}

// The stored start floor of 7 lies above the menu's maximum of 2 and comes back as 2 both in
// tree.values and in p, so the call writes into the profile too.
TEST_F(MenuTree, SettingsIntoTheMenuClampTheStartFloor) {
  profile p{};
  p.highest_floor_ever = 250;
  p.start_floor = 7;
  cfg.start_speed = 3;
  cfg.floor_size = 4;
  cfg.gravity = 2;
  cfg.stars = 1;
  cfg.sound_volume = 125;
  cfg.music_volume = 200;
  menu_values_from_config(tree, cfg, p, 2, 3);
  const option_values &v = tree.values;
  EXPECT_EQ(v.start_speed.index, 3);
  EXPECT_EQ(v.floor_size.index, 4);
  EXPECT_EQ(v.gravity.index, 2);
  EXPECT_EQ(v.stars.index, 1);
  EXPECT_EQ(v.sound.value, 125);
  EXPECT_EQ(v.music.value, 200);
  EXPECT_EQ(v.start_floor.max, 2);
  EXPECT_EQ(v.start_floor.floor, 2);
  EXPECT_EQ(p.start_floor, 2);
  EXPECT_EQ(v.character.index, 2);
  EXPECT_EQ(v.character.max_index, 3);
}

// ---- format_menu_item and key_name --------------------------------------------------------

TEST(MenuFormat, EveryKindOfItem) {
  menu_slider slider{75, 0, 250, 25};
  menu_slider full{250, 0, 250, 25};
  menu_choice choice{2, 3, {"Lots", "Some", "Brak"}};
  int32_t on = -1, also_on = 7, off = 0, key = KEY_R, space = KEY_SPACE;
  menu_start_floor floor{0, 3};
  menu_character hero{0, 0, nullptr, {}};
  // Slider marks: 75 / 25 = 3 filled of 250 / 25 = 10. The choice shows texts[index], here index
  // 2, "Brak". A toggle shows TAK for any non-zero value, 7 as well as -1, and NO only for 0. Key
  // items put key_name in brackets; start-floor and character items show the label and colon only,
  // and a plain item just its label.
  const struct { menu_item item; const char *shown; } cases[] = {
      {make_menu_item("Dzwiek", 0, 0, 0, MENU_SLIDER, &slider), "Dzwiek: }}}{{{{{{{"},
      {make_menu_item("Dzwiek", 0, 0, 0, MENU_SLIDER, &full), "Dzwiek: }}}}}}}}}}"},
      {make_menu_item("Gwiazki", 0, 0, 0, MENU_CHOICE, &choice), "Gwiazki: Brak"},
      {make_menu_item("Pelny ekran", 0, 0, 0, MENU_TOGGLE, &on), "Pelny ekran: TAK"},
      {make_menu_item("MultiSkok", 0, 0, 0, MENU_TOGGLE, &also_on), "MultiSkok: TAK"},
      {make_menu_item("MultiSkok", 0, 0, 0, MENU_TOGGLE, &off), "MultiSkok: NO"},
      {make_menu_item("LEWO", 0, 0, 0, MENU_KEY, &key), "LEWO: (r)"},
      {make_menu_item("SKOK", 0, 0, 0, MENU_KEY, &space), "SKOK: (Space)"},
      {make_menu_item("Poziom Startowy", 0, 0, 0, MENU_START_FLOOR, &floor), "Poziom Startowy:"},
      {make_menu_item("Postac", 0, 0, 0, MENU_CHARACTER, &hero), "Postac:"},
      {make_menu_item("Wstecz", CMD_BACK, 0, 0, 0), "Wstecz"},
  };
  for (const auto &c : cases) EXPECT_EQ(format_menu_item(c.item), c.shown);
}

// Letters are capitals except KEY_R, named "r"; codes without a name, 0, KEY_MAX and negative ones
// included, give "undefined".
TEST(MenuFormat, KeyNames) {
  const struct { int code; const char *name; } cases[] = {
      {KEY_A, "A"}, {KEY_Q, "Q"}, {KEY_R, "r"}, {KEY_S, "S"}, {KEY_Z, "Z"},
      {KEY_0, "0"}, {KEY_9, "9"}, {KEY_0_PAD, "0 (Pad)"}, {KEY_7_PAD, "7 (Pad)"},
      {KEY_F1, "F1"}, {KEY_F10, "F10"}, {KEY_F12, "F12"},
      {KEY_ESC, "ESC"}, {KEY_TILDE, "TILDE"}, {KEY_MINUS, "-"}, {KEY_EQUALS, "="},
      {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"}, {KEY_OPENBRACE, "{"}, {KEY_CLOSEBRACE, "}"},
      {KEY_ENTER, "Enter"}, {KEY_COLON, ":"}, {KEY_SEMICOLON, ";"}, {KEY_QUOTE, "'"},
      {KEY_BACKSLASH, "\\"}, {KEY_BACKSLASH2, "\\"}, {KEY_COMMA, ","}, {KEY_STOP, "."},
      {KEY_SLASH, "/"}, {KEY_SPACE, "Space"}, {KEY_INSERT, "Insert"}, {KEY_DEL, "Delete"},
      {KEY_HOME, "Home"}, {KEY_END, "End"}, {KEY_PGUP, "Pg Up"}, {KEY_PGDN, "Pg Down"},
      {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"}, {KEY_UP, "Up"}, {KEY_DOWN, "Down"},
      {KEY_SLASH_PAD, "/ (Pad)"}, {KEY_ASTERISK, "*"}, {KEY_MINUS_PAD, "- (Pad)"},
      {KEY_PLUS_PAD, "+ (Pad)"}, {KEY_DEL_PAD, "Del (Pad)"}, {KEY_ENTER_PAD, "Enter (Pad)"},
      {KEY_PRTSCR, "Print Screen"}, {KEY_PAUSE, "Pause"}, {KEY_YEN, "Yen"}, {KEY_KANA, "Kana"},
      {KEY_LSHIFT, "L Shift"}, {KEY_RSHIFT, "R Shift"}, {KEY_LCONTROL, "L Ctrl"},
      {KEY_RCONTROL, "R Ctrl"}, {KEY_ALT, "Alt"}, {KEY_ALTGR, "Alt Gr"}, {KEY_LWIN, "Left Win"},
      {KEY_RWIN, "Right Win"}, {KEY_MENU, "Menu"}, {KEY_SCRLOCK, "Scroll Lock"},
      {KEY_NUMLOCK, "Num Lock"}, {KEY_CAPSLOCK, "Caps Lock"},
      {0, "undefined"}, {KEY_CONVERT, "undefined"}, {KEY_COLON2, "undefined"}, {KEY_MAX, "undefined"},
      {-5, "undefined"}};
  for (const auto &c : cases) EXPECT_EQ(key_name(c.code), c.name) << c.code;
}

// ---- The engine, tick by tick --------------------------------------------------------------

class MenuSession : public MenuTree {
 protected:
  // style.last_index picks the item the cursor starts on, and the session writes the cursor back
  // into it as it moves.
  void open(menu_item *menu, int last_index = 0) {
    style.last_index = last_index;
    menu_session_begin(s, menu, style, {}, 0, 0, 0);
  }
  // The returned code is 0 while the menu goes on; next, when given, receives what the screen loop
  // should do.
  int tick(const screen_input &in, screen_next *next = nullptr) { return menu_session_step(s, in, next); }
  int selected() { return menu_selected(s.levels.back()); }
  // One press: a tick with nothing held, then the input.
  int press(const screen_input &in) {
    // The menu acts on a fresh press and otherwise only after a repeat delay, so without this
    // release tick a second press with the same input would wait 40 ticks instead of acting.
    tick(nothing());
    return tick(in);
  }
  menu_style style;
  menu_session s;
};

// The first tick releases everything so the held Down counts as new: it moves at tick 0, then once
// per 40 ticks, four moves in 130.
TEST_F(MenuSession, HeldDownMovesAtOnceThenEvery40Ticks) {
  open(tree.main.data());
  tick(nothing());
  std::vector<int> moves;
  int was = selected();
  for (int t = 0; t < 130; t++) {
    tick(menu_bits(ACT_DOWN));
    if (selected() != was) moves.push_back(t);
    was = selected();
  }
  EXPECT_EQ(moves, (std::vector<int>{0, 40, 80, 120}));
}

// No release tick comes between opening and the held select, so the first action falls at tick 40,
// when the level stack grows from one menu to two.
TEST_F(MenuSession, InputHeldWhenAMenuOpensWaitsOutOneRepeat) {
  open(tree.main.data());
  // The Enter that opened the menu is still down: it acts again only after 40 ticks.
  int acted = -1;
  for (int t = 0; t < 60 && acted < 0; t++) {
    EXPECT_EQ(tick(menu_bits(ACT_SELECT)), 0);
    if (s.levels.size() > 1) acted = t;
  }
  EXPECT_EQ(acted, 40);
  EXPECT_EQ(s.levels.back(), tree.play.data());  // "Graj" opened its sub-menu
}

// From any of items 0 to 5 the first Escape only moves the cursor to "Wyjdz" at 6 and returns 0;
// the second chooses it.
TEST_F(MenuSession, EscapeWalksToTheLastItemThenChoosesIt) {
  for (int start = 0; start < 6; start++) {
    open(tree.main.data(), start);
    EXPECT_EQ(press(key_down(KEY_ESC)), 0);
    EXPECT_EQ(selected(), 6);
    EXPECT_EQ(press(key_down(KEY_ESC)), CMD_EXIT);
  }
}

// play has four items: Up from 0 wraps to 3, Down from 3 wraps to 0, and the style's last_index
// follows the cursor.
TEST_F(MenuSession, CursorWrapsBothWays) {
  open(tree.play.data());
  press(player_bits(ACT_UP));  // the game controls' joystick moves the cursor too
  EXPECT_EQ(selected(), 3);
  press(menu_bits(ACT_DOWN));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(style.last_index, 0);
}

// With the cursor on "Wyniki" at 3, select from the player's controls does nothing, jump from them
// chooses, and select from the menu controls chooses "Powtorka" at 4.
TEST_F(MenuSession, JumpOnEitherRecordButSelectOnlyOnTheMenuControls) {
  open(tree.main.data(), 3);
  EXPECT_EQ(press(player_bits(ACT_SELECT)), 0);
  EXPECT_EQ(press(player_bits(ACT_JUMP)), CMD_HISCORES);
  open(tree.main.data(), 4);
  EXPECT_EQ(press(menu_bits(ACT_SELECT)), CMD_REPLAYS);
}

TEST_F(MenuSession, SubMenusAndBack) {
  // Every sub-menu opens on its first item, not at the parent's index (which "Profil", at 2, would
  // also be a valid index of the profile menu).
  const struct {
    int parent_index;
    menu_item *sub;
  } subs[] = {{0, tree.play.data()}, {2, tree.profile.data()}, {5, tree.options.data()}};
  for (const auto &c : subs) {
    open(tree.main.data(), c.parent_index);
    press(menu_bits(ACT_JUMP));
    ASSERT_EQ(s.levels.back(), c.sub) << c.parent_index;
    EXPECT_EQ(selected(), 0) << c.parent_index;
    EXPECT_EQ(style.last_index, 0) << c.parent_index;
  }

  open(tree.main.data(), 5);
  press(menu_bits(ACT_JUMP));  // "Opcje"
  ASSERT_EQ(s.levels.back(), tree.options.data());
  EXPECT_EQ(selected(), 0);
  press(menu_bits(ACT_DOWN));
  press(menu_bits(ACT_JUMP));  // "Opcje Dzwieku"
  ASSERT_EQ(s.levels.back(), tree.sound.data());
  press(key_down(KEY_ESC));
  EXPECT_EQ(press(key_down(KEY_ESC)), 0);  // "Wstecz": back one level
  ASSERT_EQ(s.levels.back(), tree.options.data());
  EXPECT_EQ(selected(), 1);  // where it was
  // Two more Escapes do the same from options: walk to its "Wstecz", then back to main.
  press(key_down(KEY_ESC));
  press(key_down(KEY_ESC));
  ASSERT_EQ(s.levels.back(), tree.main.data());
  // A code from a sub-menu leaves the whole menu at once.
  menu_select(tree.main.data(), 0);
  press(menu_bits(ACT_JUMP));  // "Graj"
  EXPECT_EQ(press(menu_bits(ACT_JUMP)), CMD_PLAY_CLASSIC);
  // Every game of "Graj" is a code the menu hands back, the daily climb's too.
  open(tree.main.data());
  press(menu_bits(ACT_JUMP));  // "Graj"
  press(menu_bits(ACT_DOWN));
  press(menu_bits(ACT_DOWN));
  // Two Downs from "Klasyczna Gra" reach "Wyzwanie Dnia" at 2; no popup means the code was known
  // and handed back.
  EXPECT_EQ(press(menu_bits(ACT_JUMP)), CMD_PLAY_DAILY);
  EXPECT_FALSE(s.popup_open);
}

// The step that goes back from a sub-menu names it (the options menus save the profile then);
// every other step names none.
TEST_F(MenuSession, GoingBackNamesTheMenuLeft) {
  // s.left is set on the tick that leaves a sub-menu through "Wstecz" and cleared on the next
  // tick; opening menus and Escape walks leave it null, and at the top level the code is returned
  // while left stays null.
  open(tree.main.data(), 5);
  press(menu_bits(ACT_JUMP));  // "Opcje"
  EXPECT_EQ(s.left, nullptr);
  press(menu_bits(ACT_JUMP));  // "Opcje Grafiki"
  press(key_down(KEY_ESC));
  EXPECT_EQ(s.left, nullptr);
  press(key_down(KEY_ESC));  // "Wstecz"
  EXPECT_EQ(s.left, tree.graphics.data());
  tick(nothing());
  EXPECT_EQ(s.left, nullptr);
  press(key_down(KEY_ESC));
  press(key_down(KEY_ESC));
  EXPECT_EQ(s.left, tree.options.data());
  EXPECT_EQ(press(key_down(KEY_ESC)), 0);
  EXPECT_EQ(press(key_down(KEY_ESC)), CMD_EXIT);  // the top level returns its code instead
  EXPECT_EQ(s.left, nullptr);
}

// "Moje Menu" at 4 carries CMD_BACK; with no parent menu to go back to, the session returns the
// code itself.
TEST_F(MenuSession, TopLevelBackIsReturned) {
  open(tree.after_game.data(), 4);
  EXPECT_EQ(press(menu_bits(ACT_JUMP)), CMD_BACK);
}

// 225 + 25 reaches 250 exactly and the next step stays there; 10 - 25 would be -15 and is clamped
// to 0 rather than stopping at 10.
TEST_F(MenuSession, SliderStopsAtBothEnds) {
  open(tree.sound.data());
  tree.values.sound.value = 225;
  press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.sound.value, 250);
  press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.sound.value, 250);
  tree.values.sound.value = 10;
  press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.sound.value, 0);
  press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.sound.value, 0);
}

// On "Szybkosc" Right carries CMD_CHOICE_PREV and Left CMD_CHOICE_NEXT, so Right lowers the index
// and Left raises it: at 0 Right stays, Left goes to 1; at 5, the last of six texts, Left stays at
// 5, shown as "zwykla".
TEST_F(MenuSession, SpeedChoiceStaysWithinItsList) {
  open(tree.custom_game.data(), 1);
  tree.values.start_speed.index = 0;  // "Insane"
  press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.start_speed.index, 0);
  press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.start_speed.index, 1);
  tree.values.start_speed.index = 5;  // "zwykla"
  press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.start_speed.index, 5);
  EXPECT_EQ(format_menu_item(tree.custom_game[1]), "Szybkosc: zwykla");
}

// Jump on "Pelny ekran" turns any non-zero value, 1, -1 or 5, into 0, and Left turns 0 into -1, so
// on is stored as -1.
TEST_F(MenuSession, SwitchGoesFromAnyOnToOffAndFromOffToMinusOne) {
  open(tree.graphics.data(), 3);
  for (int32_t start : {1, -1, 5}) {
    cfg.fullscreen = start;
    press(menu_bits(ACT_JUMP));
    EXPECT_EQ(cfg.fullscreen, 0);
    press(menu_bits(ACT_LEFT));
    EXPECT_EQ(cfg.fullscreen, -1);
  }
}

// {0, 2} is floor 0 with a maximum of 2: four Rights stop at 2 and four Lefts at 0; with a maximum
// of 0 Right does nothing.
TEST_F(MenuSession, StartFloorAndCharacterStopAtTheirMaximum) {
  open(tree.graphics.data(), 1);
  tree.values.start_floor = {0, 2};
  for (int i = 0; i < 4; i++) press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.start_floor.floor, 2);
  for (int i = 0; i < 4; i++) press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.start_floor.floor, 0);
  tree.values.start_floor = {0, 0};  // best floor below 100: only floor 0
  press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.start_floor.floor, 0);

  // Cursor to "Postac" at 0; with max_index 1 three Rights stop at 1 and three Lefts at 0.
  menu_select(tree.graphics.data(), 0);
  tree.values.character.max_index = 1;
  for (int i = 0; i < 3; i++) press(menu_bits(ACT_RIGHT));
  EXPECT_EQ(tree.values.character.index, 1);
  for (int i = 0; i < 3; i++) press(menu_bits(ACT_LEFT));
  EXPECT_EQ(tree.values.character.index, 0);
}

// Enter is given both as the menu's select bit and as a raw key; choosing "LEWO" starts the
// capture and asks the screen to clear keys. The Enter still down from that choice is not taken;
// of A and Z, both new on one tick, KEY_Z, the higher code, is bound. On "SKOK" at 2 Escape ends
// the capture and KEY_SPACE stays; the same Escape still held next tick does not move the cursor.
TEST_F(MenuSession, KeyCaptureTakesTheHighestNewKeyAndEscapeKeepsTheOld) {
  open(tree.controls_menu.data(), 0);
  screen_next next;
  tick(nothing());
  // Enter chooses "LEWO" and is still down while the capture starts.
  tick(menu_bits(ACT_SELECT) | key_down(KEY_ENTER), &next);
  ASSERT_NE(s.capturing, nullptr);
  EXPECT_EQ(next, screen_next::clear_keys);
  tick(key_down(KEY_ENTER));  // still the old press: not taken
  EXPECT_NE(s.capturing, nullptr);
  tick(key_down(KEY_A) | key_down(KEY_Z));
  EXPECT_EQ(s.capturing, nullptr);
  EXPECT_EQ(player.key_left, KEY_Z);

  menu_select(tree.controls_menu.data(), 2);
  press(menu_bits(ACT_JUMP));
  ASSERT_NE(s.capturing, nullptr);
  tick(nothing());
  tick(key_down(KEY_ESC));
  EXPECT_EQ(s.capturing, nullptr);
  EXPECT_EQ(player.key_jump, KEY_SPACE);
  // The Escape of the capture does not also walk the menu.
  tick(key_down(KEY_ESC));
  EXPECT_EQ(selected(), 2);
}

// 177 matches no command, so step returns 0 and opens a popup whose title and text name it; once
// the popup closes on a fresh select, the menu answers Escape again by walking to "Wstecz" at 1.
TEST_F(MenuSession, UnknownCodeShowsAPopupAndTheMenuGoesOn) {
  std::array<menu_item, 2> odd = {make_menu_item("Dziwne", 177, 0, 0, 0),
                                  make_menu_item("Wstecz", CMD_BACK, 0, 0, MENU_LAST)};
  open(odd.data());
  EXPECT_EQ(press(menu_bits(ACT_JUMP)), 0);
  ASSERT_TRUE(s.popup_open);
  EXPECT_EQ(s.popup.title, "handle_menu");
  EXPECT_EQ(s.popup.text, "unknown return value: 177");
  tick(menu_bits(ACT_JUMP));  // still held from the choice: the popup waits
  tick(nothing());
  tick(menu_bits(ACT_SELECT));
  tick(nothing());
  EXPECT_FALSE(s.popup_open);
  EXPECT_EQ(press(key_down(KEY_ESC)), 0);
  EXPECT_EQ(selected(), 1);
}

// Tab with left Shift asks for go_on_unpaced; Tab alone gives the ordinary go_on.
TEST_F(MenuSession, TabWithLeftShiftRunsUnpaced) {
  open(tree.main.data());
  screen_next next;
  tick(key_down(KEY_TAB) | key_down(KEY_LSHIFT), &next);
  EXPECT_EQ(next, screen_next::go_on_unpaced);
  tick(key_down(KEY_TAB), &next);
  EXPECT_EQ(next, screen_next::go_on);
}

}  // namespace
