// The datafiles the build assembles load with the library's own loader and hold the right object
// types at the indices the program addresses.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/game_datafile.h"
#include "base/data_password.h"
#include "media/data_index.h"
#include "build_config.h"

namespace {

struct Datafile {
  DATAFILE *d = nullptr;
  Datafile(const std::string &name, const char *password) : d(load_game_datafile(name, password)) {}
  ~Datafile() {
    if (d) unload_datafile(d);
  }
  int count() const {
    int n = 0;
    while (d && d[n].type != DAT_END) n++;
    return n;
  }
};

constexpr int PNG_TYPE = DAT_ID('P', 'N', 'G', ' ');

}  // namespace

TEST(Datafiles, WrongPasswordIsRefused) {
  Datafile wrong(MAIN_DATAFILE, "nope!!");
  EXPECT_EQ(wrong.d, nullptr);
}

TEST(Datafiles, LoadingDatafileHasPaletteAndLogo) {
  // Loaded the way the loading screen does: no conversion, the logo drawn through the palette.
  set_color_conversion(COLORCONV_NONE);
  Datafile f(LOADING_DATAFILE, SKYHOP_LOADER_PASSWORD_TEXT);
  set_color_conversion(COLORCONV_TOTAL);
  ASSERT_NE(f.d, nullptr);
  ASSERT_EQ(f.count(), 2);
  EXPECT_EQ(f.d[LOAD_PALETTE].type, DAT_PALETTE);
  ASSERT_EQ(f.d[LOAD_LOGO].type, DAT_BITMAP);
  auto *logo = static_cast<BITMAP *>(f.d[LOAD_LOGO].dat);
  EXPECT_EQ(bitmap_color_depth(logo), 8);
  EXPECT_EQ(getpixel(logo, 0, 0), 0);  // the corner is see-through
}

TEST(Datafiles, MainDatafileHasPaletteFontsAndPictures) {
  Datafile f(MAIN_DATAFILE, data_password());
  ASSERT_NE(f.d, nullptr);
  const int n = f.count();
  ASSERT_EQ(n, MAIN_OBJECT_COUNT);
  EXPECT_EQ(f.d[DAT_GAME_PALETTE].type, DAT_PALETTE);
  for (int i = 1; i < n; i++) {
    if (i >= FONT_CREDITS && i <= FONT_SCROLLER) {
      EXPECT_EQ(f.d[i].type, DAT_FONT) << i;
      continue;
    }
    EXPECT_EQ(f.d[i].type, DAT_BITMAP) << "object " << i;
    auto *b = static_cast<BITMAP *>(f.d[i].dat);
    EXPECT_EQ(bitmap_color_depth(b), 16) << i;
  }
}

// Sizes the drawing code relies on: the shaft's tiles and walls line up, the meter's fill is
// cut from a 100-pixel column, the clock hand turns about the face's centre, full-screen
// pictures cover the screen, the floor tiles fit their 16-pixel grid.
TEST(Datafiles, PicturesHaveTheSizesTheScreensAssume) {
  Datafile f(MAIN_DATAFILE, data_password());
  ASSERT_NE(f.d, nullptr);
  auto size = [&](int i) {
    auto *b = static_cast<BITMAP *>(f.d[i].dat);
    return std::pair<int, int>(b->w, b->h);
  };
  using P = std::pair<int, int>;
  for (int t = 0; t < BACKGROUND_TILE_COUNT; t++) EXPECT_EQ(size(IMG_BACKGROUND_FIRST + t), P(566, 128)) << t;
  EXPECT_EQ(size(IMG_WALL).second, 124);
  EXPECT_GE(size(IMG_WALL).first, 132);  // mirrored at x -57 it must reach the shaft at x 75
  EXPECT_EQ(size(IMG_METER_FILL), P(16, 100));
  const P face = size(IMG_CLOCK_FACE), hand = size(IMG_CLOCK_HAND);
  EXPECT_EQ(6 + face.first / 2, 34 + hand.first / 2);
  EXPECT_EQ(10 + face.second / 2, 28 + hand.second / 2);
  for (int i : {IMG_TITLE_BACKGROUND, IMG_INSTRUCTIONS, IMG_UNLOCK_BACKGROUND}) EXPECT_EQ(size(i), P(640, 480)) << i;
  for (int m = 0; m < FLOOR_MATERIAL_COUNT; m++) {
    EXPECT_EQ(size(floor_tile(m)).first, 21) << m;
    EXPECT_EQ(size(floor_tile(m) + 1).first, 16) << m;
    EXPECT_EQ(size(floor_tile(m) + 2).first, 21) << m;
  }
  // The replay marks sit inside the panel (their places are fixed relative to its corner).
  EXPECT_GE(size(IMG_REPLAY_PANEL).first, 127);
  EXPECT_LE(size(IMG_PLACE_BADGE).first, 22);
}

TEST(Datafiles, FontsCarryTheGlyphsTheScreensUse) {
  Datafile f(MAIN_DATAFILE, data_password());
  ASSERT_NE(f.d, nullptr);
  auto *big = static_cast<FONT *>(f.d[FONT_BIG].dat);
  EXPECT_EQ(get_font_range_begin(big, -1), 0x20);
  EXPECT_GE(get_font_range_end(big, -1), 0xA4);  // the delete mark of the initials entry
  for (int i = FONT_CREDITS; i <= FONT_SCROLLER; i++) {
    auto *font_i = static_cast<FONT *>(f.d[i].dat);
    EXPECT_GE(get_font_range_end(font_i, -1), '~') << i;
  }
  // Mono fonts are drawn in the screens' colours; the others keep their own.
  EXPECT_TRUE(is_mono_font(static_cast<FONT *>(f.d[FONT_SMALL].dat)));
  EXPECT_TRUE(is_mono_font(static_cast<FONT *>(f.d[FONT_SCROLLER].dat)));
  EXPECT_TRUE(is_color_font(static_cast<FONT *>(f.d[FONT_MENU].dat)));
  // Profile text runs 10 pixels a line; the replay browser fits 270 / height rows.
  EXPECT_LE(text_height(static_cast<FONT *>(f.d[FONT_SMALL].dat)), 10);
  EXPECT_GE(270 / text_height(static_cast<FONT *>(f.d[FONT_SCROLLER].dat)), 15);
  // Menu rows are (height - 12) apart: they must not overlap the letters.
  FONT *menu = static_cast<FONT *>(f.d[FONT_MENU].dat);
  EXPECT_GE(text_height(menu) - 12, 22);
  // The menus' fixed columns: the start-floor tiles stand 215 pixels after the label's start and
  // a key's name 101 pixels after its label's; the seven main-menu rows from y 285 end above the
  // title screen's band at 462.
  EXPECT_LT(text_length(menu, "Poziom Startowy:"), 215);
  for (const char *label : {"LEWO:", "PRAWO:", "SKOK:", "PAUZA:"}) EXPECT_LT(text_length(menu, label), 101 - 4) << label;
  EXPECT_LE(285 + 6 * (text_height(menu) - 12) + text_height(menu), 462);
}

TEST(Datafiles, EffectsDatafileHoldsTwentyTwoOggFiles) {
  Datafile f(EFFECTS_DATAFILE, data_password());
  ASSERT_NE(f.d, nullptr);
  ASSERT_EQ(f.count(), 22);
  for (int i = 0; i < 22; i++) {
    EXPECT_EQ(f.d[i].type, DAT_DATA) << i;
    ASSERT_GT(f.d[i].size, 4) << i;
    EXPECT_EQ(std::string(static_cast<const char *>(f.d[i].dat), 4), "OggS") << i;
  }
}
