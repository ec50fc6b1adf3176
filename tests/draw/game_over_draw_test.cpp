/*
 * Checks where the game-over panel, its badges and its message band are drawn, by reading pixels
 * back from a 640x480 bitmap. The fixture loads the datafile once for the suite and, for each
 * test, swaps the record and place badges for small solid bitmaps so their positions show up as
 * known colours. The panel tests vary places, record flags, the guest flag and the live flag. The
 * band test drives the band through a fake scroller that counts its calls, to show that only
 * stepping moves or restarts the text.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <vector>

#include "base/data_password.h"
#include "base/display.h"
#include "media/data_index.h"
#include "support/game_datafile.h"
#include "play/game_over_draw.h"

namespace {

// The real datafile's fonts, with the two badges and the panel replaced by solid pictures of
// known size, so their places can be read back.
class GameOverPanel : public ::testing::Test {
 protected:
  // Loaded once and shared by every test. Each test's SetUp changes entries in it, so TearDown has
  // to put them back.
  static void SetUpTestSuite() {
    data_ = load_game_datafile();
  }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
  }
  void SetUp() override {
    ASSERT_NE(data_, nullptr);
    set_color_depth(16);
    bmp_ = create_bitmap(640, 480);
    clear_to_color(bmp_, makecol(0, 0, 64));
    panel_ = solid(200, 40, makecol(90, 90, 90));
    record_ = solid(10, 10, makecol(255, 0, 0));
    place_ = solid(10, 10, makecol(0, 255, 0));
    // The original badge pointers are kept because data_ outlives each test. Without restoring
    // them, the next test and the final unload would find this test's destroyed bitmaps.
    saved_record_ = data_[IMG_RECORD_BADGE].dat;
    saved_place_ = data_[IMG_PLACE_BADGE].dat;
    data_[IMG_RECORD_BADGE].dat = record_;
    data_[IMG_PLACE_BADGE].dat = place_;
  }
  void TearDown() override {
    data_[IMG_RECORD_BADGE].dat = saved_record_;
    data_[IMG_PLACE_BADGE].dat = saved_place_;
    for (BITMAP *b : {bmp_, panel_, record_, place_}) destroy_bitmap(b);
  }
  static BITMAP *solid(int w, int h, int colour) {
    BITMAP *b = create_bitmap(w, h);
    clear_to_color(b, colour);
    return b;
  }
  int at(int x, int y) { return getpixel(bmp_, x, y); }
  static inline DATAFILE *data_ = nullptr;
  BITMAP *bmp_ = nullptr, *panel_ = nullptr, *record_ = nullptr, *place_ = nullptr;
  void *saved_record_ = nullptr, *saved_place_ = nullptr;
};

TEST_F(GameOverPanel, PanelIsCentredAndBadgesFollowTheirRows) {
  game_over_results r;
  r.values[0] = 1234;
  r.values[1] = 12;
  r.values[2] = 98;
  r.places[0] = 2;         // score: place only
  r.new_record_flags[2] = 1;  // floor: record only
  r.places[1] = 5;
  r.new_record_flags[1] = 1;  // combo: both
  // The 200x40 panel is drawn at y 100 and centred: (640 - 200) / 2 = 220. It covers x 220..419
  // and y 100..139, which the next three checks test at its edges.
  draw_game_over_panel(bmp_, data_, panel_, 100, r, true);
  EXPECT_EQ(at(220, 100), makecol(90, 90, 90));
  EXPECT_EQ(at(219, 100), makecol(0, 0, 64));
  EXPECT_EQ(at(419, 139), makecol(90, 90, 90));
  // The first row starts at 100 + 40 + 3 = 143, and each row after it is 30 lower.
  const int row[3] = {143, 173, 203};  // y + panel height + 3 + 30 k: score, floor, combo
  const int red = makecol(255, 0, 0), green = makecol(0, 255, 0);
  // Score: no record, place badge at 480 - 4.
  EXPECT_EQ(at(476, row[0] + 10), green);
  EXPECT_NE(at(476 + 10, row[0] + 10), green);
  // Floor: record badge at 476, no place.
  EXPECT_EQ(at(476, row[1] + 10), red);
  // 498 is where a place badge would sit beside a record badge. Here green must be absent.
  EXPECT_NE(at(498, row[1] + 10), green);
  // Combo: record badge, then the place badge moved to 480 + 18.
  EXPECT_EQ(at(476, row[2] + 10), red);
  EXPECT_EQ(at(498, row[2] + 10), green);
  // Labels start at x 200 and values end at x 440 on every row.
  for (int y : row) {
    bool label = false, value = false;
    for (int dy = 0; dy < 16; dy++) {
      label |= at(200, y + dy) != makecol(0, 0, 64) || at(202, y + dy) != makecol(0, 0, 64);
      for (int x = 430; x < 440; x++) value |= at(x, y + dy) != makecol(0, 0, 64);
      for (int x = 440; x < 470; x++) EXPECT_EQ(at(x, y + dy), makecol(0, 0, 64)) << x << "," << y + dy;
    }
    EXPECT_TRUE(label) << y;
    EXPECT_TRUE(value) << y;
  }
}

TEST_F(GameOverPanel, GuestGetsNoRecordBadgeAndOnlyTheLiveScreenHasBadges) {
  game_over_results r;
  r.places[1] = 1;
  r.new_record_flags[1] = 1;
  r.guest_profile = true;
  draw_game_over_panel(bmp_, data_, panel_, 100, r, true);
  // A guest gets no record badge, so the place badge moves into the record badge's slot at x 476.
  // The y of 213 is the combo row, 203, plus 10.
  EXPECT_EQ(at(476, 213), makecol(0, 255, 0)) << "place badge where the record badge would be";
  clear_to_color(bmp_, makecol(0, 0, 64));
  r.guest_profile = false;
  // Passing false as the last argument must draw no badge, even with a place and a record set.
  draw_game_over_panel(bmp_, data_, panel_, 100, r, false);
  for (int x = 470; x < 520; x++)
    for (int y = 140; y < 240; y++) ASSERT_EQ(at(x, y), makecol(0, 0, 64)) << "no badges outside the live screen";
}

// A scroller that remembers what was asked of it.
struct FakeScroller {
  int position = 0;
  int draws = 0, restarts = 0;
  // At -1000 the position never falls below this limit in the first half of the band test, so the
  // text does not run out until the limit is set to 0.
  int run_out_at = -1000;
  std::vector<int> xs;
};
void fake_step(void *s, int delta) { static_cast<FakeScroller *>(s)->position += delta; }
int fake_draw(void *s, BITMAP *bmp, int x, int y, int colour) {
  auto *f = static_cast<FakeScroller *>(s);
  f->draws++;
  f->xs.push_back(x);
  // Once the position is below run_out_at this returns 0, and otherwise -1. This matches
  // fake_run_out.
  if (f->position < f->run_out_at) return 0;
  putpixel(bmp, x + 300, y + 5, colour);
  return -1;
}
void fake_restart(void *s) {
  auto *f = static_cast<FakeScroller *>(s);
  f->restarts++;
  // A restart puts the text back at 640, so a restart shows as that position.
  f->position = 640;
}
int fake_run_out(void *s) {
  auto *f = static_cast<FakeScroller *>(s);
  return f->position < f->run_out_at;
}

TEST(MessageBand, DarkensTheBandAndRestartsThePassedText) {
  set_color_depth(16);
  back_buffer = create_bitmap(640, 480);
  clear_to_color(back_buffer, makecol(255, 255, 255));
  FakeScroller f;
  band_scroller band{&f, fake_step, fake_draw, fake_restart, fake_run_out};
  draw_message_band(back_buffer, 40, band);
  EXPECT_EQ(f.position, 0) << "drawing moves nothing";
  message_band_step(band);
  EXPECT_EQ(f.position, -2);
  EXPECT_EQ(f.draws, 2);
  EXPECT_EQ(f.xs, (std::vector<int>{1, 0})) << "shadow one pixel right, then the text";
  EXPECT_EQ(f.restarts, 0);
  // The band covers rows 40 to 60 with darkening that lessens downward: red rises from row 40 to
  // row 58 to row 60 and stays under 255. Rows 39 and 61 are left white.
  const int top = getr(getpixel(back_buffer, 10, 40));
  const int middle = getr(getpixel(back_buffer, 10, 58));
  const int bottom = getr(getpixel(back_buffer, 10, 60));
  EXPECT_LT(top, middle);
  EXPECT_LT(middle, bottom);
  EXPECT_LT(bottom, 255);
  EXPECT_EQ(getr(getpixel(back_buffer, 10, 61)), 255) << "nothing below the band";
  EXPECT_EQ(getr(getpixel(back_buffer, 10, 39)), 255) << "nothing above it";
  // fake_draw put this pixel at (0 + 300, 40 + 5), so it shows that the text was drawn in grey
  // 200.
  EXPECT_EQ(getpixel(back_buffer, 300, 45), makecol(200, 200, 200));

  // With the position at -2, below the new limit of 0, the text counts as run out. A draw leaves
  // it alone, and the next step restarts it.
  f.run_out_at = 0;
  draw_message_band(back_buffer, 40, band);
  EXPECT_EQ(f.restarts, 0) << "drawing never restarts the text";
  EXPECT_EQ(f.position, -2);
  message_band_step(band);
  EXPECT_EQ(f.restarts, 1);
  EXPECT_EQ(f.position, 640);
  destroy_bitmap(back_buffer);
  back_buffer = nullptr;
}

}  // namespace
