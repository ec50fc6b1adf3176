// The screens put their texts at fixed columns; these checks measure the longest texts with the
// built fonts and pictures, so that art that grows wider shows up here rather than as letters
// running over a frame or into the next column.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/controls.h"
#include "media/data_index.h"
#include "play/after_game.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "profile/rank.h"
#include "replays/replay_browser.h"
#include "support/game_datafile.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/profile_view.h"

namespace {

// The least blank between two texts, or a text and a frame, beyond the blank that the letters'
// own cells carry at their sides.
constexpr int GAP = 1;

class LayoutFit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
    data_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(data_, nullptr); }
  static FONT *font(int index) { return static_cast<FONT *>(data_[index].dat); }
  static BITMAP *picture(int index) { return static_cast<BITMAP *>(data_[index].dat); }
  static int width(int font_index, const std::string &text) { return text_length(font(font_index), text.c_str()); }
  static inline DATAFILE *data_ = nullptr;
};

// Every item of a menu drawn at column x, in every state it can show, ends `right` at the latest.
// Key items are two texts: the label with its colon, and any key's name 101 pixels on.
void expect_menu_fits(const char *name, menu_item *menu, int x, int right, FONT *f) {
  for (menu_item *it = menu;; it++) {
    SCOPED_TRACE(std::string(name) + ": " + it->text);
    std::vector<std::string> shown;
    if (it->flags & MENU_CHOICE) {
      auto *c = static_cast<menu_choice *>(it->value);
      const int kept = c->index;
      for (c->index = 0; c->index < c->count; c->index++) shown.push_back(format_menu_item(*it));
      c->index = kept;
    } else if (it->flags & MENU_SLIDER) {
      auto *s = static_cast<menu_slider *>(it->value);
      const int kept = s->value;
      s->value = s->max;
      shown.push_back(format_menu_item(*it));
      s->value = kept;
    } else if (it->flags & MENU_TOGGLE) {
      auto *v = static_cast<int32_t *>(it->value);
      const int32_t kept = *v;
      for (int32_t state : {0, -1}) {
        *v = state;
        shown.push_back(format_menu_item(*it));
      }
      *v = kept;
    } else if (it->flags & MENU_KEY) {
      EXPECT_LE(text_length(f, (std::string(it->text) + ":").c_str()) + GAP, 101);
      for (int code = 0; code < KEY_MAX; code++) {
        EXPECT_LE(x + 101 + text_length(f, key_name(code).c_str()), right) << key_name(code);
      }
    } else {
      shown.push_back(format_menu_item(*it));
    }
    if (it->flags & MENU_START_FLOOR) {
      EXPECT_LE(text_length(f, shown.back().c_str()) + GAP, 215);
    }
    for (const std::string &s : shown) EXPECT_LE(x + text_length(f, s.c_str()), right) << s;
    if (it->flags & MENU_LAST) break;
  }
}

TEST_F(LayoutFit, EveryMenuItemStaysOnItsPanelAndOffItsNeighbours) {
  config cfg{};
  config_defaults(cfg);
  controls player{};
  controls_reset(player);
  menu_tree tree;
  menu_tree_init(tree, cfg, player);
  FONT *f = font(FONT_MENU);
  // The title panel at (330, 280) holds the main menu and its sub-menus drawn from x 355; its
  // frame and shadow take the last 9 pixels. The start-floor tiles stand on it too.
  const int title_right = 330 + picture(IMG_TITLE_PANEL)->w - 9 - GAP;
  EXPECT_LE(MAIN_MENU_X + 252 + picture(floor_tile(0) + 2)->w, title_right + GAP);
  expect_menu_fits("main", tree.main.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("play", tree.play.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("custom game", tree.custom_game.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("profile", tree.profile.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("options", tree.options.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("graphics", tree.graphics.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("sound", tree.sound.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("controls", tree.controls_menu.data(), MAIN_MENU_X, title_right, f);
  expect_menu_fits("online", tree.online.data(), MAIN_MENU_X, title_right, f);
  // The after-game panel at (120, 140); the hero stands in its last 100 pixels.
  expect_menu_fits("after game", tree.after_game.data(), AFTER_GAME_MENU_X, 120 + picture(IMG_AFTER_GAME_PANEL)->w - 100, f);
}

TEST_F(LayoutFit, HighScoreHeadingsStayOnThePaper) {
  // Headings are written from x 40 of the paper, which is as wide as its top piece; their
  // trailing blanks leave no ink.
  const int right = picture(IMG_PAPER_TOP)->w - 4 - GAP;
  for (const char *heading : HISCORE_HEADINGS) {
    std::string inked = heading;
    inked.erase(inked.find_last_not_of(' ') + 1);
    EXPECT_LE(40 + width(FONT_MENU, inked), right) << heading;
  }
}

TEST_F(LayoutFit, ProfileViewStatisticsEndAboveTheRankAndItsRequirements) {
  // Every statistic that can show does: the longest columns. Rank 0, so requirements follow.
  profile p{};
  std::strcpy(p.name, "Ola");
  p.games_played = p.custom_games_played = p.games_quit = 7;
  p.time_played = 100000;
  p.floors_jumped = p.total_score = p.combos_jumped = p.combo_length_total = 50;
  p.best_combo_ever = p.best_score_ever = p.top_floor_no_combo = p.longest_lost_combo = 20;
  p.highest_floor_ever = 10;
  for (int32_t &v : p.cc_games) v = 2;
  for (int32_t &v : p.cc_total) v = 30;
  for (int32_t &v : p.cc_best) v = 20;
  for (int32_t &v : p.in_a_row_best) v = 3;
  for (int32_t &v : p.combo_ratings) v = 4;
  BITMAP *emblem = picture(IMG_RANK_FIRST);
  const int paper_h = picture(IMG_PROFILE_PAPER)->h + 50;
  const int emblem_top = paper_h - 140, needs_top = paper_h - 120;
  int stats_end = 0;
  for (const paper_line &l : profile_view_lines(p, paper_h)) {
    if (l.y >= needs_top) continue;
    stats_end = std::max(stats_end, l.y + 10);
    // Statistics written from x 85 beside the emblem (drawn at x 35) keep clear of its ink.
    if (l.y + 10 <= emblem_top || l.y >= emblem_top + emblem->h) continue;
    for (int r = 0; r < RANK_COUNT; r++) {
      BITMAP *e = picture(IMG_RANK_FIRST + r);
      for (int y = std::max(0, l.y - emblem_top); y < std::min(e->h, l.y + 10 - emblem_top); y++)
        for (int x = 85 - 35 - GAP; x < e->w; x++)
          EXPECT_EQ(getpixel(e, x, y), bitmap_mask_color(e)) << "rank " << r << " at " << x << "," << y;
    }
  }
  EXPECT_GE(stats_end, 45 + 10 * (8 + 23 + 1));  // the general block, the longest columns, the rule
  EXPECT_LE(stats_end, needs_top);
}

TEST_F(LayoutFit, ReplayBrowserColumnsKeepApart) {
  // Column heads and values from the info box's left edge: "punk." and the score right-aligned at
  // 180, "WYSO." and the floor at 230, "KOMBO" and the combo at 280, the date from 300; the box
  // ends at 394, and the player's name is cut at 133. Values are printed "%6d", "%4d", "%3d".
  EXPECT_LE(180 + GAP, 230 - width(FONT_SCROLLER, "WYSO."));
  EXPECT_LE(230 + GAP, 280 - width(FONT_SCROLLER, "KOMBO"));
  EXPECT_LE(133 + GAP, 180 - width(FONT_SCROLLER, " 99999"));
  EXPECT_LE(180 + GAP, 230 - width(FONT_SCROLLER, "9999"));
  EXPECT_LE(230 + GAP, 280 - width(FONT_SCROLLER, "999"));
  for (const char *month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
    char date[32];
    std::snprintf(date, sizeof date, "%2d %3s %4d", 28, month, 2026);
    EXPECT_LE(300 + width(FONT_SCROLLER, date), 394 - GAP) << date;
  }
}

// The rows a text's letters ink when written at y (the cell's blank rows left out).
std::pair<int, int> ink_rows(FONT *f, const char *text, int y) {
  BITMAP *b = create_bitmap(text_length(f, text), text_height(f));
  clear_to_color(b, bitmap_mask_color(b));
  textout_ex(b, f, text, 0, 0, -1, -1);
  int top = b->h, bottom = -1;
  for (int r = 0; r < b->h; r++)
    for (int c = 0; c < b->w; c++)
      if (getpixel(b, c, r) != bitmap_mask_color(b)) {
        top = std::min(top, r);
        bottom = std::max(bottom, r);
      }
  destroy_bitmap(b);
  return {y + top, y + bottom};
}

// The first row from `from` down where column x of the picture is no longer the panel's blue
// band: the top of its paper.
int band_end(BITMAP *b, int x, int from) {
  for (int y = from; y < b->h; y++) {
    const int p = getpixel(b, x, y);
    if (getb(p) < getr(p) + 30) return y;
  }
  return b->h;
}

// The browser writes its title in the band of its panel; the save dialog stretches the same
// picture to 380 x 200 at (120, 140) and writes its title 10 pixels below the top, on the paper.
// Neither title may straddle the band's edge.
TEST_F(LayoutFit, PanelTitlesStayOnOneSideOfTheBandsEdge) {
  BITMAP *panel = picture(IMG_BROWSER_PANEL);
  const auto browser = ink_rows(font(FONT_MENU), BROWSER_TITLE, 3);
  const int browser_x = 25 + width(FONT_MENU, BROWSER_TITLE) / 2;
  EXPECT_LT(browser.second + GAP, band_end(panel, browser_x, 8)) << "the browser's title in the band";

  BITMAP *screen_like = create_bitmap(640, 480);
  clear_to_color(screen_like, makecol(0, 0, 0));
  stretch_sprite(screen_like, panel, 120, 140, 380, 200);
  const auto save = ink_rows(font(FONT_MENU), SAVE_DIALOG_TITLE, 150);
  for (int x = 140; x < 140 + width(FONT_MENU, SAVE_DIALOG_TITLE); x += 8)
    EXPECT_GE(save.first, band_end(screen_like, x, 148)) << "the save dialog's title on the paper, x " << x;
  destroy_bitmap(screen_like);
}

// The cursor stands 3 pixels left of an item's column; on the title panel no pixel it inks lies
// on the panel's frame or outside the panel, for each item of the main menu (the first one
// stands where the frame rounds its corner).
TEST_F(LayoutFit, MenuCursorStaysInsideTheTitlePanelsFrame) {
  BITMAP *cursor = picture(IMG_MENU_CURSOR);
  BITMAP *panel = picture(IMG_TITLE_PANEL);
  const int panel_x = 330, panel_y = 280, column = 355, first_row = 285;
  const int frame = getpixel(panel, panel->w / 2, 1);
  const int outside_panel = bitmap_mask_color(panel);
  const int row_step = text_height(font(FONT_MENU)) - 12;
  const int mask = bitmap_mask_color(cursor);
  int outside = 0;
  for (int k = 0; k < 7; k++) {
    const int x0 = column - cursor->w - 3, y0 = first_row + row_step * k - 3;
    for (int y = 0; y < cursor->h; y++)
      for (int x = 0; x < cursor->w; x++)
        if (getpixel(cursor, x, y) != mask) {
          const int under = getpixel(panel, x0 + x - panel_x, y0 + y - panel_y);
          if (under == frame || under == outside_panel) outside++;
        }
  }
  EXPECT_EQ(outside, 0) << "cursor pixels over the frame or outside the panel";
}

TEST_F(LayoutFit, ResultRowsKeepLabelAndValueApart) {
  // The game-over rows: the label from x 200, the value right-aligned at 440; a four-digit combo
  // after the longest label.
  EXPECT_LE(200 + width(FONT_BIG, "Naj. Combo:") + GAP, 440 - width(FONT_BIG, "9999"));
}

}  // namespace
