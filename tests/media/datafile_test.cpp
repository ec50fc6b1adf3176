// The datafiles the build assembles load with the library's own loader and hold the right object
// types at the indices the program addresses.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "app/data_password.h"
#include "app/startup.h"
#include "build_config.h"

namespace {

struct Datafile {
  DATAFILE *d = nullptr;
  Datafile(const std::string &name, const char *password) {
    set_color_depth(16);
    packfile_password(password);
    d = load_datafile((std::string(SKYHOP_GAME_DIR) + "/" + name).c_str());
    packfile_password(nullptr);
  }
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
  Datafile f(LOADING_DATAFILE, SKYHOP_LOADER_PASSWORD_TEXT);
  ASSERT_NE(f.d, nullptr);
  ASSERT_EQ(f.count(), 2);
  EXPECT_EQ(f.d[0].type, DAT_PALETTE);
  EXPECT_EQ(f.d[1].type, DAT_BITMAP);
}

TEST(Datafiles, MainDatafileHasPaletteFontsAndPictures) {
  Datafile f(MAIN_DATAFILE, data_password());
  ASSERT_NE(f.d, nullptr);
  const int n = f.count();
  ASSERT_GE(n, 130);
  EXPECT_EQ(f.d[0].type, DAT_PALETTE);
  for (int i = 1; i < n; i++) {
    if (i >= 50 && i <= 54) {
      EXPECT_EQ(f.d[i].type, DAT_FONT) << i;
      continue;
    }
    EXPECT_TRUE(f.d[i].type == DAT_BITMAP || f.d[i].type == PNG_TYPE) << "object " << i;
    auto *b = static_cast<BITMAP *>(f.d[i].dat);
    EXPECT_GT(b->w, 0) << i;
  }
  // The big font carries the delete mark at byte 0xA4.
  FONT *big = static_cast<FONT *>(f.d[52].dat);
  EXPECT_NE(get_font_range_begin(big, -1), -1);
  EXPECT_GE(get_font_range_end(big, -1), 0xA4);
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
