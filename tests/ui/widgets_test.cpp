// The popup, the text entry and the scroller, driven headless.
#include <gtest/gtest.h>

#include <string>

#include "game/input_flags.h"
#include "ui/popup.h"
#include "ui/scroller.h"
#include "ui/test_input.h"
#include "ui/text_entry.h"

namespace {

// Ticks until the popup closes (at most 100); returns its answer.
int run_popup(popup_state &p, const std::vector<screen_input> &ticks) {
  for (const screen_input &in : ticks)
    if (popup_step(p, in)) return p.answer;
  ADD_FAILURE() << "popup still open";
  return 1;
}

TEST(Popup, EscapeSaysNoEvenAfterMovingToYes) {
  popup_state p = popup_open("Usun?", "", true, false);
  EXPECT_EQ(run_popup(p, {nothing(), menu_bits(ACT_LEFT), nothing(), key_down(KEY_ESC), key_down(KEY_ESC),
                          nothing()}),
            POPUP_NO);
}

TEST(Popup, AnswersAndTheKeysThatCloseIt) {
  const struct { std::vector<screen_input> ticks; int answer; } cases[] = {
      {{nothing(), player_bits(ACT_LEFT), player_bits(ACT_JUMP), nothing()}, POPUP_YES},
      {{nothing(), menu_bits(ACT_LEFT), menu_bits(ACT_SELECT), nothing()}, POPUP_YES},
      {{nothing(), menu_bits(ACT_LEFT), menu_bits(ACT_RIGHT), menu_bits(ACT_JUMP), nothing()}, POPUP_NO},
      {{nothing(), menu_bits(ACT_JUMP), nothing()}, POPUP_NO},  // the answer starts as no
  };
  for (const auto &c : cases) {
    popup_state p = popup_open("Usun?", nullptr, true, false);
    EXPECT_EQ(run_popup(p, c.ticks), c.answer);
  }
}

TEST(Popup, WaitsForHeldKeysBeforeAndAfter) {
  popup_state p = popup_open("t", "x", false, true);
  // The Enter that opened it is still held: it neither answers nor closes it.
  EXPECT_FALSE(popup_step(p, menu_bits(ACT_SELECT)));
  EXPECT_FALSE(popup_step(p, menu_bits(ACT_SELECT) | player_bits(ACT_LEFT)));
  EXPECT_EQ(p.answer, POPUP_NO);
  EXPECT_FALSE(popup_step(p, nothing()));
  EXPECT_FALSE(popup_step(p, menu_bits(ACT_SELECT)));
  // Closed, but not while Enter is still down.
  EXPECT_FALSE(popup_step(p, key_down(KEY_ENTER)));
  EXPECT_TRUE(popup_step(p, player_bits(ACT_PAUSE)));
}

text_entry_state open_entry(const char *text, int size, int width = 600) {
  text_entry_state e = text_entry_open(text, width, size, font, 0, 0, 0, -1);
  EXPECT_EQ(text_entry_step(e, nothing()), TEXT_ENTRY_GOES_ON);
  return e;
}

int type(text_entry_state &e, const std::string &text) {
  int r = TEXT_ENTRY_GOES_ON;
  for (char c : text) {
    const int scancode = c == ' ' ? KEY_SPACE : KEY_A;  // the character decides, not the key
    r = text_entry_step(e, typed(scancode, c));
    if (r != TEXT_ENTRY_GOES_ON) break;
  }
  return r;
}

TEST(TextEntry, ThirtyTwoByteBufferTakesThirtyCharacters) {
  text_entry_state e = open_entry("", 32);
  type(e, std::string(40, 'x'));
  EXPECT_EQ(e.text, std::string(30, 'x'));
}

TEST(TextEntry, RefusesLeadingBlankAndCharactersOutsideTheAlphabet) {
  text_entry_state e = open_entry("", 32);
  type(e, " a%b c-!_.\x01Z9");
  EXPECT_EQ(e.text, "ab c!_.Z9");
}

// Polish letters come as their base letters in every entry; in one that makes a name or a file
// name any other character typed becomes "_" (only keys that type nothing are left out).
TEST(TextEntry, PolishLettersTypeTheirBaseLettersAndNamesKeepTheRestAsUnderscores) {
  const std::u32string typed_text = U"\u0141\u00f3d\u017a \u017b\u00f3\u0142w%\u00e9-\u4e00";
  struct Case {
    bool name_field;
    const char *expected;
  } cases[] = {{true, "Lodz Zolw____"}, {false, "Lodz Zolw"}};
  for (const Case &c : cases) {
    text_entry_state e = open_entry("", 32);
    e.name_field = c.name_field;
    for (char32_t ch : typed_text) text_entry_step(e, typed_unicode(KEY_A, int(ch)));
    text_entry_step(e, typed_unicode(KEY_LEFT, 0));  // types nothing
    EXPECT_EQ(e.text, c.expected) << c.name_field;
  }
  text_entry_state all = open_entry("", 32);
  for (char32_t ch : std::u32string(U"\u0105\u0107\u0119\u0142\u0144\u00f3\u015b\u017a\u017c"
                                    U"\u0104\u0106\u0118\u0141\u0143\u00d3\u015a\u0179\u017b"))
    text_entry_step(all, typed_unicode(KEY_A, int(ch)));
  EXPECT_EQ(all.text, "acelnoszzACELNOSZZ");
}

TEST(TextEntry, StopsWhenTheTextWouldNotFitTheField) {
  // The built-in font is 8 pixels a character: text and cursor at most width - 10.
  text_entry_state e = open_entry("", 64, 10 + 8 * 6);
  type(e, "abcdefghij");
  EXPECT_EQ(e.text, "abcde");
}

TEST(TextEntry, KeysThatEndItAndBackspace) {
  const struct { int scancode; int result; } endings[] = {
      {KEY_ENTER, TEXT_ENTRY_ENTER}, {KEY_ESC, TEXT_ENTRY_ESCAPE}, {KEY_TAB, TEXT_ENTRY_LEAVE},
      {KEY_UP, TEXT_ENTRY_LEAVE},    {KEY_DOWN, TEXT_ENTRY_LEAVE}};
  for (const auto &c : endings) {
    text_entry_state e = open_entry("Ola", 32);
    EXPECT_EQ(text_entry_step(e, typed(c.scancode, 0)), c.result);
    EXPECT_EQ(e.text, "Ola");  // the typed text stays in every case
  }
  text_entry_state e = open_entry("ab", 32);
  for (int i = 0; i < 4; i++) text_entry_step(e, typed(KEY_BACKSPACE, 8));
  EXPECT_EQ(e.text, "");
}

TEST(TextEntry, TheKeyThatOpenedItDoesNotType) {
  text_entry_state e = text_entry_open("", 300, 32, font, 0, 0, 0, -1);
  EXPECT_EQ(text_entry_step(e, key_down(KEY_ENTER) | typed(KEY_ENTER, 13)), TEXT_ENTRY_GOES_ON);
  EXPECT_EQ(text_entry_step(e, key_down(KEY_SPACE) | typed(KEY_SPACE, ' ')), TEXT_ENTRY_GOES_ON);
  EXPECT_EQ(text_entry_step(e, nothing()), TEXT_ENTRY_GOES_ON);
  EXPECT_EQ(text_entry_step(e, typed(KEY_ENTER, 13)), TEXT_ENTRY_ENTER);
}

TEST(Scroller, HorizontalRunsUntilItsRightEndLeavesTheBox) {
  scroller s;
  scroller_init(s, font, "abcdefghij", 40, 10, 1);  // 80 pixels of text in a 40-pixel box
  EXPECT_EQ(s.position, 40);
  BITMAP *b = create_bitmap(100, 20);
  int steps = 0;
  while (scroller_draw(s, b, 0, 0, makecol(255, 255, 255)) != 0 && steps < 1000) {
    scroller_step(s, -1);
    steps++;
  }
  EXPECT_EQ(s.position, -81);
  EXPECT_EQ(steps, 40 + 81);
  scroller_restart(s);
  EXPECT_EQ(s.position, 40);
  EXPECT_EQ(scroller_draw(s, b, 0, 0, 0), -1);
  destroy_bitmap(b);
}

TEST(Scroller, DrawsOnlyInsideItsBox) {
  scroller s;
  scroller_init(s, font, "WWWWWWWWWWWW", 40, 10, 1);
  scroller_step(s, -40);
  BITMAP *b = create_bitmap_ex(16, 100, 20);
  clear_to_color(b, makecol16(0, 0, 0));
  scroller_draw(s, b, 10, 5, makecol16(255, 255, 255));
  int inside = 0, outside = 0;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 100; x++) {
      const bool lit = getpixel(b, x, y) != makecol16(0, 0, 0);
      const bool in_box = x >= 10 && x <= 50 && y >= 5 && y <= 15;
      (in_box ? inside : outside) += lit;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(b->cl, 0);  // the clip rectangle is the whole bitmap again
  EXPECT_EQ(b->cr, 100);
  destroy_bitmap(b);
}

TEST(Scroller, VerticalKeepsLinesPast512InTheLastOne) {
  std::string text;
  for (int i = 0; i < 515; i++) text += "line" + std::to_string(i) + "\n";
  text += "end";
  scroller s;
  scroller_init(s, font, text.c_str(), 200, 100, 0);
  EXPECT_EQ(s.line_count, SCROLLER_MAX_LINES);
  EXPECT_EQ(s.position, 100);
  EXPECT_STREQ(scroller_line(s, 0), "line0");
  EXPECT_STREQ(scroller_line(s, 510), "line510");
  EXPECT_STREQ(scroller_line(s, 511), "line511\nline512\nline513\nline514\nend");
  // Runs out once every line has passed the top.
  s.position = -(SCROLLER_MAX_LINES * 8);
  EXPECT_FALSE(scroller_run_out(s));
  s.position--;
  EXPECT_TRUE(scroller_run_out(s));
}

}  // namespace
