// The high-score screen and the guest's initials on the game-over panel, driven headless.
#include <gtest/gtest.h>

#include <string>

#include "game/input_flags.h"
#include "profile/game_outcome.h"
#include "profile/profile.h"
#include "support/game_datafile.h"
#include "ui/hiscore_screen.h"
#include "ui/initials_entry.h"
#include "ui/test_input.h"

namespace {

hiscore_table_set tables_with_rows(int tables, int rows) {
  hiscore_table_set set;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    set[std::size_t(i)] = hiscore_create(HISCORE_HEADINGS[std::size_t(i)]);
    hiscore_reset(*set[std::size_t(i)], HISCORE_DEFAULT_NAME);
    if (i >= tables) continue;
    for (int r = 0; r < rows; r++) set[std::size_t(i)]->rows[std::size_t(r)].score = uint32_t(500 - 10 * r);
  }
  return set;
}

TEST(HiscoreLayout, TextHeightCountsShownTablesAndScoredRowsOnly) {
  EXPECT_EQ(hiscore_text_height(tables_with_rows(0, 0)), 0);
  EXPECT_EQ(hiscore_text_height(tables_with_rows(2, 3)), 2 * (15 + 3 * 12 + 18));
  EXPECT_EQ(hiscore_text_height(tables_with_rows(15, 5)), 15 * (15 + 5 * 12 + 18));
  // A fresh installation still gets two middle pieces; a tall text gets as many as it needs.
  EXPECT_EQ(hiscore_paper_middles(0, 40), 2);
  EXPECT_EQ(hiscore_paper_middles(119, 40), 2);
  EXPECT_EQ(hiscore_paper_middles(1395, 40), 33);
}

class HiscoreScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
    data_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(data_, nullptr);
    set_color_depth(16);
    under_.reset(create_bitmap(640, 480));
    clear_bitmap(under_.get());
  }
  hiscore_screen open(int tables, int rows) {
    const hiscore_table_set set = tables_with_rows(tables, rows);
    return hiscore_screen_open(under_.get(), set, HISCORE_HEADINGS, data_);
  }
  // Ticks with the input until the screen closes; the number of ticks, or -1 after `limit`.
  static int run(hiscore_screen &s, const screen_input &in, int limit = 200) {
    for (int t = 1; t <= limit; t++)
      if (hiscore_screen_step(s, in)) return t;
    return -1;
  }
  static inline DATAFILE *data_ = nullptr;
  bitmap_owner under_;
};

TEST_F(HiscoreScreen, PaperHasTheMiddlePiecesTheTablesNeed) {
  BITMAP *top = static_cast<BITMAP *>(data_[IMG_PAPER_TOP].dat);
  BITMAP *middle = static_cast<BITMAP *>(data_[IMG_PAPER_MIDDLE].dat);
  BITMAP *bottom = static_cast<BITMAP *>(data_[IMG_PAPER_BOTTOM].dat);
  for (int tables = 0; tables <= 15; tables++) {
    for (int rows = 1; rows <= 5; rows++) {
      hiscore_screen s = open(tables, rows);
      ASSERT_TRUE(s.paper);
      const int text = tables * (15 + rows * 12 + 18);
      const int n = hiscore_paper_middles(text, bottom->h);
      EXPECT_EQ(s.paper->h, top->h + n * middle->h + bottom->h) << tables;
      EXPECT_EQ(s.paper->w, top->w);
      // The last row (10 pixels of text) stays on the paper above its bottom edge.
      if (tables > 0) {
        EXPECT_LE(80 + text - 18 + 10, s.paper->h - bottom->h / 2) << tables << " x " << rows;
      }
    }
  }
}

TEST_F(HiscoreScreen, SlidesInToTheTopAndDarkensTheBackground) {
  hiscore_screen s = open(1, 5);
  hiscore_screen_step(s, nothing());
  for (int t = 0; t < 60; t++) hiscore_screen_step(s, nothing());
  EXPECT_EQ(s.y, 0);
  // A fifth of the remaining distance, truncated, stops short of 158.
  EXPECT_EQ(s.level, 154);
}

TEST_F(HiscoreScreen, UpAndDownScrollWithinThePaper) {
  hiscore_screen s = open(15, 5);
  ASSERT_GT(s.paper->h, 470);
  hiscore_screen_step(s, nothing());
  for (int t = 0; t < 200; t++) hiscore_screen_step(s, player_bits(ACT_DOWN));
  EXPECT_EQ(s.scroll, 470 - s.paper->h);
  hiscore_screen_step(s, player_bits(ACT_UP));
  EXPECT_EQ(s.scroll, 470 - s.paper->h + 16);
  for (int t = 0; t < 200; t++) hiscore_screen_step(s, player_bits(ACT_UP));
  EXPECT_EQ(s.scroll, 0);
}

TEST_F(HiscoreScreen, ShortPaperDoesNotMoveOnDown) {
  hiscore_screen s = open(0, 0);
  ASSERT_LT(s.paper->h, 470);
  hiscore_screen_step(s, nothing());
  for (int t = 0; t < 10; t++) hiscore_screen_step(s, player_bits(ACT_DOWN));
  EXPECT_EQ(s.scroll, 0);
}

TEST_F(HiscoreScreen, KeysHeldAtOpeningMustBeLetGoFirst) {
  // Jump held from the menu: the screen waits; so do Escape and Enter until all three were up.
  hiscore_screen s = open(1, 5);
  EXPECT_EQ(run(s, player_bits(ACT_JUMP), 30), -1);
  hiscore_screen s2 = open(1, 5);
  hiscore_screen_step(s2, nothing());
  EXPECT_EQ(run(s2, key_down(KEY_ESC) | key_down(KEY_ENTER), 5), -1);
  hiscore_screen_step(s2, key_down(KEY_ESC));  // Enter let go, Escape still down
  EXPECT_EQ(s2.at, hiscore_screen::phase::open);
  hiscore_screen_step(s2, nothing());
  EXPECT_GT(run(s2, key_down(KEY_SPACE)), 0);
  EXPECT_GT(s2.y, 480);
}

TEST_F(HiscoreScreen, JumpLeavesAtOnceAndThePaperSlidesOut) {
  hiscore_screen s = open(3, 5);
  for (int t = 0; t < 40; t++) hiscore_screen_step(s, nothing());
  hiscore_screen_step(s, player_bits(ACT_JUMP));
  EXPECT_EQ(s.at, hiscore_screen::phase::closing);
  const int ticks = run(s, nothing());
  EXPECT_GT(ticks, 5);
  EXPECT_LT(ticks, 40);
  EXPECT_FALSE(s.paper);
}

// ---- Initials ----

int ticks_until_closed(initials_state &s, int limit = 200) {
  for (int t = 1; t <= limit; t++) {
    initials_step(s, nothing());
    if (initials_closed(s)) return t;
  }
  return -1;
}

TEST(Initials, GuestMustCompleteAllThreeBeforeThePanelCloses) {
  initials_state s;
  initials_step(s, typed(KEY_A, 'a'));
  initials_step(s, typed(KEY_B, 'b'));
  EXPECT_EQ(s.cursor, 2);
  EXPECT_EQ(ticks_until_closed(s, 500), -1);  // two initials: the panel stays
  initials_step(s, typed(KEY_Z, 'z'));
  // The third initial starts the countdown from 19; it closes 19 ticks after that one.
  EXPECT_EQ(s.countdown, 18);
  EXPECT_EQ(ticks_until_closed(s), 18);
  EXPECT_EQ(initials_name(s), "ABZ");
}

TEST(Initials, TypedKeysMapOntoTheAlphabet) {
  const struct { int scancode; char ascii; bool taken; char shown; } cases[] = {
      {KEY_Q, 'q', true, 'Q'},       {KEY_STOP, '.', true, '.'},  {KEY_2, '@', false, 0},
      {KEY_Q, 'Q', false, 0},        // capitals map below the alphabet
      {KEY_BACKSPACE, 8, false, 0},  // the delete mark cannot be typed
      {KEY_1, '!', false, 0},        {KEY_SPACE, ' ', false, 0},
  };
  for (const auto &c : cases) {
    initials_state s;
    initials_step(s, typed(c.scancode, c.ascii));
    SCOPED_TRACE(std::string(1, c.ascii));
    EXPECT_EQ(s.cursor, c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(s.initials[0], c.shown);
    }
  }
}

TEST(Initials, ControlsChooseLettersWrapAndDelete) {
  initials_state s;
  initials_step(s, player_bits(ACT_LEFT));  // from A back to the delete mark
  EXPECT_EQ(s.letter, INITIALS_DELETE);
  EXPECT_EQ(s.initials[0], '\xA4');
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_RIGHT));  // and forward again to A
  EXPECT_EQ(s.letter, 0);
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_RIGHT));
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_JUMP));  // B, on to the second initial
  EXPECT_EQ(s.cursor, 1);
  EXPECT_EQ(s.initials[0], 'B');
  EXPECT_EQ(s.initials[1], 'B');  // the letter is kept when the cursor moves
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_LEFT));
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_LEFT));  // A, then the delete mark
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_JUMP));  // jump on the delete mark goes back one
  EXPECT_EQ(s.cursor, 0);
  EXPECT_EQ(s.initials[1], '.');
  initials_step(s, nothing());
  initials_step(s, key_down(KEY_BACKSPACE));  // at the first initial it stays there
  EXPECT_EQ(s.cursor, 0);
}

TEST(Initials, HeldInputRepeatsAfterItsDelay) {
  initials_state s;
  int changes = 0, was = s.letter;
  for (int t = 0; t < 45; t++) {
    initials_step(s, player_bits(ACT_RIGHT));
    if (s.letter != was) changes++;
    was = s.letter;
  }
  EXPECT_EQ(changes, 6);  // at once, then each time the 8-tick delay has run out
}

TEST(Initials, FinalOnceAllThreeAreIn) {
  initials_state s;
  for (char c : {'a', 'b', 'c'}) initials_step(s, typed(KEY_A + (c - 'a'), c));
  initials_step(s, nothing());
  initials_step(s, key_down(KEY_BACKSPACE));
  initials_step(s, nothing());
  initials_step(s, player_bits(ACT_JUMP));
  EXPECT_EQ(initials_name(s), "ABC");
  EXPECT_EQ(s.cursor, 3);
  EXPECT_GT(ticks_until_closed(s), 0);
}

TEST(HiscoreEntryName, GuestTypesInitialsANamedProfileEntersUnderItsName) {
  profile guest{}, ola{};
  std::snprintf(guest.name, sizeof guest.name, "Guest");
  std::snprintf(ola.name, sizeof ola.name, "Ola");
  initials_state s;
  for (char c : {'x', 'y', 'z'}) initials_step(s, typed(KEY_X + (c - 'x'), c));
  EXPECT_EQ(hiscore_entry_name(guest, initials_name(s)), "XYZ");
  EXPECT_EQ(hiscore_entry_name(ola, initials_name(s)), "Ola");
  EXPECT_TRUE(hiscore_needs_initials(guest, true, 3));
  EXPECT_FALSE(hiscore_needs_initials(guest, true, 0));
  EXPECT_FALSE(hiscore_needs_initials(guest, false, 3));  // custom game or watched replay
  EXPECT_FALSE(hiscore_needs_initials(ola, true, 3));
}

}  // namespace
