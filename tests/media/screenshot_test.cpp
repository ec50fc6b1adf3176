// Screenshot numbering: the first free number is used, gaps first, and the run stops at 9999;
// a missing folder is made and a failed write gives its number back.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "media/media_support.h"
#include "media/png.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

struct Screenshots : ::testing::Test {
  ScratchDir dir;
  BITMAP *picture = nullptr;
  void SetUp() override {
    set_color_depth(16);
    set_color_conversion(COLORCONV_TOTAL);
    screenshot_counter = 0;  // a new run of the game
    fs::create_directories("screenshots");
    picture = create_bitmap_ex(16, 640, 480);
    clear_to_color(picture, makecol16(0, 0, 0));
    rectfill(picture, 10, 10, 50, 40, makecol16(250, 200, 0));
  }
  void TearDown() override { destroy_bitmap(picture); }
  static void touch(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "screenshots/skyhoppy_%04d.png", n);
    write_text(name, "x");
  }
};

TEST_F(Screenshots, TakesTheFirstFreeNumberAndFillsGapsAfterARestart) {
  for (int n = 0; n <= 4; n++) touch(n);
  EXPECT_EQ(save_screenshot(picture), 5);
  // The saved picture is the whole buffer as a PNG.
  BITMAP *back = load_bitmap("screenshots/skyhoppy_0005.png", nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->w, 640);
  EXPECT_EQ(back->h, 480);
  const int px = getpixel(back, 20, 20);
  EXPECT_NEAR(getr_depth(bitmap_color_depth(back), px), 250, 8);
  destroy_bitmap(back);
  EXPECT_EQ(save_screenshot(picture), 6);

  fs::remove("screenshots/skyhoppy_0002.png");
  screenshot_counter = 0;  // restart
  EXPECT_EQ(save_screenshot(picture), 2);
  EXPECT_TRUE(fs::exists("screenshots/skyhoppy_0002.png"));
  EXPECT_EQ(save_screenshot(picture), 7);
}

TEST_F(Screenshots, StopsBeforeNumber9999AndLogsIt) {
  screenshot_counter = 9997;
  touch(9997);
  EXPECT_EQ(save_screenshot(picture), 9998);
  EXPECT_TRUE(fs::exists("screenshots/skyhoppy_9998.png"));
  EXPECT_EQ(save_screenshot(picture), -1);
  EXPECT_FALSE(fs::exists("screenshots/skyhoppy_9999.png"));
  EXPECT_EQ(save_screenshot(picture), -1);  // and no more in this run
  EXPECT_NE(read_file("log.txt").find(
                "*** Za duzo screenshotow w ich folderze! Usun kilka i sprobuj ponownie.      \n"),
            std::string::npos);
}

TEST_F(Screenshots, MissingFolderIsMadeAndAFailedWriteKeepsItsNumber) {
  fs::remove_all("screenshots");
  EXPECT_EQ(save_screenshot(picture), 0);
  EXPECT_TRUE(fs::exists("screenshots/skyhoppy_0000.png"));
  EXPECT_EQ(screenshot_counter, 1);

  // A file where the folder should be: nothing can be written there.
  fs::remove_all("screenshots");
  write_text("screenshots", "not a folder");
  screenshot_counter = 0;
  EXPECT_EQ(save_screenshot(picture), -1);
  EXPECT_EQ(screenshot_counter, 0) << "the number is still free for the next try";
  EXPECT_NE(read_file("log.txt").find("*** screenshot screenshots/skyhoppy_0000.png could not be saved\n"),
            std::string::npos);

  fs::remove("screenshots");
  EXPECT_EQ(save_screenshot(picture), 0);
  EXPECT_TRUE(fs::exists("screenshots/skyhoppy_0000.png"));
}

}  // namespace
