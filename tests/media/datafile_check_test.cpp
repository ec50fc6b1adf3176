// The walk that guards the game library's datafile reader must pass every datafile that loads
// well: the ones the build ships (compressed, with names, fonts of both kinds, pictures, raw
// objects) and ones the library's tool makes of every kind a character may hold, compressed
// or not. (What it refuses is shown by the character bad-files table.)
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_password.h"
#include "build_config.h"
#include "media/data_index.h"
#include "media/datafile_check.h"
#include "media/media_support.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

TEST(DatafileCheck, TheShippedDatafilesWalkCleanly) {
  const std::string game = SKYHOP_GAME_DIR;
  EXPECT_TRUE(datafile_well_formed((game + "/characters/frida_the_frog/frida.dat").c_str()));
  packfile_password(data_password());
  EXPECT_TRUE(datafile_well_formed((game + "/" + MAIN_DATAFILE).c_str()));
  EXPECT_TRUE(datafile_well_formed((game + "/" + EFFECTS_DATAFILE).c_str()));
  packfile_password(SKYHOP_LOADER_PASSWORD_TEXT);
  EXPECT_TRUE(datafile_well_formed((game + "/" + LOADING_DATAFILE).c_str()));
  packfile_password(nullptr);
  EXPECT_FALSE(datafile_well_formed((game + "/" + MAIN_DATAFILE).c_str())) << "no password, no datafile";
  EXPECT_FALSE(datafile_well_formed("no/such.dat"));
}

TEST(DatafileCheck, DatafilesOfEveryKindTheToolMakesWalkCleanlyAndLoad) {
  ScratchDir scratch;
  set_color_depth(16);
  PALETTE palette;
  for (int i = 0; i < 256; i++) palette[i] = RGB{uint8_t(i / 4), uint8_t(63 - i / 4), uint8_t(i % 64), 0};
  BITMAP *b8 = create_bitmap_ex(8, 9, 7);
  BITMAP *b24 = create_bitmap_ex(24, 11, 5);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++) putpixel(b8, x, y, (x * y) % 3 == 0 ? 0 : x + y * 9);
  clear_to_color(b24, makecol24(255, 0, 255));
  rectfill(b24, 2, 1, 8, 3, makecol24(10, 200, 30));
  // The tool replaces an object of the same name, so every object has its own file.
  for (const char *name : {"pal.bmp", "bmp8.bmp", "rle8.bmp"}) ASSERT_EQ(save_bitmap(name, b8, palette), 0);
  for (const char *name : {"bmp24.bmp", "rle24.bmp"}) ASSERT_EQ(save_bitmap(name, b24, nullptr), 0);
  destroy_bitmap(b8);
  destroy_bitmap(b24);
  write_wav("mono.wav", 1, 22050, 300);
  write_wav("stereo.wav", 2, 11025, 200);
  write_midi("tune.mid");
  std::ofstream("blob.bin") << "some bytes of no kind";

  const std::string here = fs::current_path().string() + "/";
  auto dat = [&](const std::vector<std::string> &args) {
    std::vector<std::string> all = {here + "all.dat"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = run_program("/usr/bin/dat", all, here);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  };
  dat({"-a", "-t", "PAL", here + "pal.bmp"});
  dat({"-a", "-t", "BMP", here + "bmp8.bmp", here + "bmp24.bmp"});
  dat({"-a", "-t", "RLE", here + "rle8.bmp", here + "rle24.bmp"});
  dat({"-a", "-t", "SAMP", here + "mono.wav", here + "stereo.wav"});
  dat({"-a", "-t", "MIDI", here + "tune.mid"});
  dat({"-a", "-t", "DATA", here + "blob.bin"});
  for (const char *compression : {"-c0", "-c1", "-c2"}) {
    SCOPED_TRACE(compression);
    dat({compression});
    EXPECT_TRUE(datafile_well_formed("all.dat"));
    // A compressed datafile is loaded from the walk's uncompressed copy: the same objects.
    DATAFILE *d = load_walked_datafile("all.dat");
    DATAFILE *direct = load_datafile("all.dat");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(direct, nullptr);
    int kinds = 0, i = 0;
    for (; d[i].type != DAT_END && direct[i].type != DAT_END; i++) {
      EXPECT_EQ(d[i].type, direct[i].type) << i;
      EXPECT_EQ(d[i].size, direct[i].size) << i;
      EXPECT_STREQ(get_datafile_property(&d[i], DAT_NAME), get_datafile_property(&direct[i], DAT_NAME));
      if (d[i].type == DAT_BITMAP) {
        auto *a = static_cast<BITMAP *>(d[i].dat), *b = static_cast<BITMAP *>(direct[i].dat);
        ASSERT_TRUE(a->w == b->w && a->h == b->h);
        for (int y = 0; y < a->h; y++)
          for (int x = 0; x < a->w; x++) EXPECT_EQ(getpixel(a, x, y), getpixel(b, x, y));
      }
      if (d[i].type == DAT_SAMPLE) {
        EXPECT_EQ(static_cast<SAMPLE *>(d[i].dat)->len, static_cast<SAMPLE *>(direct[i].dat)->len);
      }
      kinds |= d[i].type == DAT_BITMAP ? 1 : d[i].type == DAT_RLE_SPRITE ? 2 : d[i].type == DAT_SAMPLE ? 4
               : d[i].type == DAT_MIDI ? 8 : d[i].type == DAT_PALETTE ? 16 : 0;
    }
    EXPECT_EQ(d[i].type, direct[i].type) << "as many objects";
    EXPECT_EQ(kinds, 31);
    unload_datafile(d);
    unload_datafile(direct);
  }
}
