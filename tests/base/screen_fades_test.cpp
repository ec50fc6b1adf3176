#include <gtest/gtest.h>

#include <allegro.h>

#include <vector>

#include "base/close_request.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/screen_fades.h"
#include "base/timing.h"

namespace {

// A memory bitmap stands in for the screen; every yield of wait_tick is one timer tick and
// records how bright the screen is at that moment.
std::vector<int> brightness;
void tick_and_look(void *) {
  brightness.push_back(getg(getpixel(screen, 100, 100)));
  tick_callback();
}

class FadeOnMemoryScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    old_depth_ = get_color_depth();
    set_color_depth(16);
    old_screen_ = screen;
    screen = create_bitmap(640, 480);
    back_buffer = create_bitmap(640, 480);
    picture_ = create_bitmap(640, 480);
    clear_to_color(picture_, makecol(200, 200, 200));
    brightness.clear();
    frame_driver d;
    d.yield = tick_and_look;
    install_frame_driver(d);
  }
  void TearDown() override {
    restore_frame_driver();
    destroy_bitmap(picture_);
    destroy_bitmap(back_buffer);
    destroy_bitmap(screen);
    back_buffer = nullptr;
    screen = old_screen_;
    set_color_depth(old_depth_);
  }
  BITMAP *old_screen_ = nullptr;
  BITMAP *picture_ = nullptr;
  int old_depth_ = 8;
};

TEST_F(FadeOnMemoryScreen, PresentCopiesTheWholePicture) {
  putpixel(picture_, 639, 479, makecol(255, 0, 0));
  present(picture_);
  EXPECT_EQ(getpixel(screen, 0, 0), makecol(200, 200, 200));
  EXPECT_EQ(getpixel(screen, 639, 479), makecol(255, 0, 0));
}

// A still page presents the same picture every tick: it goes to the screen once. A mark put on
// the screen shows whether a present copied the picture again.
TEST_F(FadeOnMemoryScreen, APictureThatDidNotChangeIsNotPutUpAgain) {
  make_shown_picture();
  const int grey = makecol(200, 200, 200), red = makecol(255, 0, 0), blue = makecol(0, 0, 255);
  present(picture_);
  EXPECT_EQ(getpixel(screen, 5, 5), grey);
  putpixel(screen, 5, 5, red);
  BITMAP *same = create_bitmap(640, 480);
  blit(picture_, same, 0, 0, 0, 0, 640, 480);
  present(same);
  EXPECT_EQ(getpixel(screen, 5, 5), red) << "the same picture was copied again";
  putpixel(same, 600, 400, blue);  // one pixel changed: the whole picture goes up
  present(same);
  EXPECT_EQ(getpixel(screen, 5, 5), grey);
  EXPECT_EQ(getpixel(screen, 600, 400), blue);
  // The shown picture itself always goes up: its callers drew into it.
  putpixel(screen, 5, 5, red);
  show_picture(shown_picture());
  EXPECT_EQ(getpixel(screen, 5, 5), grey);
  destroy_bitmap(same);
  release_display_pictures();
}

TEST_F(FadeOnMemoryScreen, FadeOutTakesOneTickPerStepAndEndsBlack) {
  const struct {
    int step;
    std::size_t ticks;
  } cases[] = {{16, 16}, {255, 1}, {32, 8}, {100, 3}, {0, 255}};
  for (const auto &k : cases) {
    present(picture_);
    brightness.clear();
    fade_out_screen(k.step);
    EXPECT_EQ(brightness.size(), k.ticks) << "step " << k.step;
    EXPECT_EQ(getpixel(screen, 100, 100), makecol(0, 0, 0));
    ASSERT_FALSE(brightness.empty());
    EXPECT_GE(brightness.front(), 195) << "the first frame is still the full picture";
    for (std::size_t i = 1; i < brightness.size(); i++)
      EXPECT_LE(brightness[i], brightness[i - 1]) << "step " << k.step << " frame " << i;
  }
}

TEST_F(FadeOnMemoryScreen, FadeInRisesOutOfBlackAndKeepsThePicture) {
  clear_to_color(screen, makecol(0, 0, 0));
  fade_in_screen(picture_, 16);
  ASSERT_EQ(brightness.size(), 16u);
  EXPECT_LE(brightness.front(), 4) << "the first frame is black";
  EXPECT_GE(brightness.back(), 180);
  for (std::size_t i = 1; i < brightness.size(); i++) EXPECT_GE(brightness[i], brightness[i - 1]);
  EXPECT_NE(getpixel(screen, 100, 100), makecol(0, 0, 0)) << "the screen is not cleared after";
}

// Screens compose their picture in back_buffer and fade that in: the frames must rise to the
// picture, and back_buffer must still hold it afterwards for the screen that opens over it.
TEST_F(FadeOnMemoryScreen, FadingInTheBackBufferItselfRisesToItAndKeepsIt) {
  clear_to_color(screen, makecol(0, 0, 0));
  blit(picture_, back_buffer, 0, 0, 0, 0, 640, 480);
  fade_in_screen(back_buffer, 16);
  ASSERT_EQ(brightness.size(), 16u);
  EXPECT_GE(brightness.back(), 180);
  for (std::size_t i = 1; i < brightness.size(); i++) EXPECT_GE(brightness[i], brightness[i - 1]);
  EXPECT_EQ(getpixel(back_buffer, 100, 100), makecol(200, 200, 200));
}

}  // namespace

namespace {

// Closing: no fade holds up the shutdown, and a fade out still leaves the screen black.
TEST_F(FadeOnMemoryScreen, ACloseRequestSkipsEveryFadeFrame) {
  present(picture_);
  brightness.clear();
  request_close();
  fade_out_screen(16);
  fade_in_screen(picture_, 16);
  withdraw_close_request();
  EXPECT_TRUE(brightness.empty()) << brightness.size() << " fade frames shown while closing";
  EXPECT_EQ(getpixel(screen, 100, 100), makecol(0, 0, 0));
}

}  // namespace
