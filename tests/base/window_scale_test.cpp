// The enlarged window: which factor a desktop gets, the player's setting that fixes or turns it
// off, and the enlargement itself (every pixel a block, nothing blended).
#include <allegro.h>
#include <gtest/gtest.h>

#include "base/desktop.h"
#include "base/display.h"

namespace {

// The whole window, title bar and borders included, stays inside the room the window manager
// leaves (its work area), or inside the desktop less a margin when it names none.
TEST(WindowScale, LargestWholeFactorWhoseFramedWindowFitsUnlessThePlayerFixesIt) {
  struct Case {
    int w, h;            // the desktop
    int work_w, work_h;  // the announced work area; 0 for none
    const char *setting;
    int scale;
  } cases[] = {
      // No work area: the desktop less 80 px each way.
      {1024, 768, 0, 0, nullptr, 1},      // a small desktop
      {1280, 960, 0, 0, nullptr, 1},      // exactly twice: the bottom would be off-screen
      {1280, 1024, 0, 0, nullptr, 1},     // twice the width leaves no margin
      {1360, 1039, 0, 0, nullptr, 1},     // one pixel short of the margin below
      {1359, 1040, 0, 0, nullptr, 1},     // and beside
      {1360, 1040, 0, 0, nullptr, 2},     // the margin exactly
      {1920, 1080, 0, 0, nullptr, 2},
      {1920, 1440, 0, 0, nullptr, 2},     // thrice the height is the whole screen
      {2000, 1520, 0, 0, nullptr, 3},
      {3840, 2160, 0, 0, nullptr, 3},     // never above 3
      {0, 0, 0, 0, nullptr, 1},           // desktop size unknown
      {-1, -1, 0, 0, nullptr, 1},
      // A work area: it less 16 px beside and 48 px above and below for the frame.
      {1280, 960, 1280, 960, nullptr, 1},     // a window manager without panels
      {1920, 1080, 1920, 1048, nullptr, 2},   // a panel of 32 px at the top
      {1920, 1080, 1920, 1007, nullptr, 1},   // one pixel short of the title bar's room
      {1920, 1080, 1920, 1008, nullptr, 2},
      {1920, 1080, 1295, 1080, nullptr, 1},   // a dock beside: one pixel short of the borders
      {1920, 1080, 1296, 1080, nullptr, 2},
      {1920, 1440, 1920, 1440, nullptr, 2},   // thrice fits the screen but not with its title bar
      {2560, 1600, 2560, 1560, nullptr, 3},
      {1920, 1080, 3840, 2160, nullptr, 2},   // a work area beyond the screen counts as the screen
      {1360, 1040, 1280, 960, nullptr, 1},    // the work area decides, not the margin
      {1280, 1024, 1400, 1100, nullptr, 1},
      {0, 0, 1920, 1048, nullptr, 2},         // a work area but no desktop size
      {1920, 1080, 0, 1048, nullptr, 2},      // half a work area is none: the margin
      {1920, 1080, 1920, -5, nullptr, 2},
      // The player's setting wins.
      {3840, 2160, 0, 0, "1", 1},         // the player turns it off
      {3840, 2160, 3840, 2120, "2", 2},   // or fixes the factor
      {1024, 768, 1024, 740, "3", 3},     // even beyond the desktop: the player asked for it
      {1920, 1080, 1920, 1048, "", 2},    // anything else is automatic
      {1920, 1080, 1920, 1048, "0", 2},
      {1920, 1080, 1920, 1048, "4", 2},
      {1920, 1080, 1920, 1048, "22", 2},
      {1920, 1080, 1920, 1048, "2x", 2},
      {1920, 1080, 1920, 1048, "auto", 2},
      {1280, 960, 0, 0, "-1", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(choose_window_scale(c.w, c.h, c.work_w, c.work_h, c.setting), c.scale)
        << c.w << "x" << c.h << " work area " << c.work_w << "x" << c.work_h << " setting "
        << (c.setting ? c.setting : "(none)");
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

// The work area's size is the third and fourth number of the current desktop's four; a panel on
// the left and one at the top make its x and y other than 0.
TEST(WindowScale, TheWorkAreaIsTheCurrentDesktopsWidthAndHeight) {
  struct Case {
    std::vector<long> area, current;
    bool found;
    int w, h;
  } cases[] = {
      {{40, 28, 1360, 1032}, {}, true, 1360, 1032},
      {{0, 0, 1400, 1000, 64, 0, 1336, 1060}, {1}, true, 1336, 1060},
      {{0, 0, 1400, 1000, 64, 0, 1336, 1060}, {0}, true, 1400, 1000},
      {{10, 20, 1400, 1060}, {7}, true, 1400, 1060},   // no such desktop: the first one
      {{10, 20, 1400, 1060}, {-1}, true, 1400, 1060},
      {{0, 0, 1400}, {}, false, -1, -1},               // not a whole area
      {{}, {}, false, -1, -1},
      {{0, 0, 0, 1060}, {}, false, -1, -1},            // no room
      {{0, 0, 1400, -5}, {}, false, -1, -1},
      {{0, 0, 2000000, 1060}, {}, false, -1, -1},      // not a screen
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.area) + " current " + ::testing::PrintToString(c.current));
    int w = -1, h = -1;
    EXPECT_EQ(pick_work_area(c.area, c.current, w, h), c.found);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

}  // namespace
