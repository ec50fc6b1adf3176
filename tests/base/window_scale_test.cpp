// The enlarged window: which factor a desktop gets, the player's setting that fixes or turns it
// off, and the enlargement itself (every pixel a block, nothing blended).
#include <allegro.h>
#include <gtest/gtest.h>

#include "base/display.h"

namespace {

TEST(WindowScale, LargestWholeFactorThatFitsUnlessThePlayerFixesIt) {
  struct Case {
    int w, h;
    const char *setting;
    int scale;
  } cases[] = {
      {1024, 768, nullptr, 1},   // a small desktop
      {1279, 1024, nullptr, 1},  // one pixel short of twice the width
      {1280, 959, nullptr, 1},   // one pixel short of twice the height
      {1280, 960, nullptr, 2},   // exactly twice
      {1920, 1080, nullptr, 2},
      {1920, 1440, nullptr, 3},
      {2000, 1500, nullptr, 3},
      {3840, 2160, nullptr, 3},  // never above 3
      {0, 0, nullptr, 1},        // desktop size unknown
      {-1, -1, nullptr, 1},
      {3840, 2160, "1", 1},      // the player turns it off
      {3840, 2160, "2", 2},      // or fixes the factor
      {1024, 768, "3", 3},       // even beyond the desktop: the player asked for it
      {1920, 1080, "", 2},       // anything else is automatic
      {1920, 1080, "0", 2},
      {1920, 1080, "4", 2},
      {1920, 1080, "22", 2},
      {1920, 1080, "2x", 2},
      {1920, 1080, "auto", 2},
      {1920, 1080, "-1", 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(choose_window_scale(c.w, c.h, c.setting), c.scale)
        << c.w << "x" << c.h << " setting " << (c.setting ? c.setting : "(none)");
}

TEST(WindowScale, EveryPixelBecomesABlockOfItsOwnColour) {
  set_color_depth(16);
  BITMAP *picture = create_bitmap(640, 480);
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) putpixel(picture, x, y, makecol((x * 37) & 255, (y * 11) & 255, (x + y) & 255));
  for (int scale = 1; scale <= MAX_WINDOW_SCALE; scale++) {
    BITMAP *target = create_bitmap(640 * scale, 480 * scale);
    ASSERT_NE(target, nullptr);
    clear_to_color(target, makecol(255, 0, 255));
    enlarge_picture(picture, target, scale);
    int wrong = 0;
    for (int y = 0; y < 480 * scale; y++)
      for (int x = 0; x < 640 * scale; x++) wrong += getpixel(target, x, y) != getpixel(picture, x / scale, y / scale);
    EXPECT_EQ(wrong, 0) << "scale " << scale;
    destroy_bitmap(target);
  }
  // The library's stretch, used for pictures of another depth, gives the same blocks.
  BITMAP *other = create_bitmap_ex(32, 640, 480);
  BITMAP *target = create_bitmap_ex(32, 1280, 960);
  ASSERT_TRUE(other && target);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) putpixel(other, x, y, makecol32(x & 255, y & 255, (x ^ y) & 255));
  enlarge_picture(other, target, 2);
  int wrong = 0;
  for (int y = 0; y < 960; y++)
    for (int x = 0; x < 1280; x++) wrong += getpixel(target, x, y) != getpixel(other, x / 2, y / 2);
  EXPECT_EQ(wrong, 0);
  destroy_bitmap(other);
  destroy_bitmap(target);
  destroy_bitmap(picture);
}

}  // namespace
