// Character folders: the scan, sprite sheets (their frame measuring and failures with the alert
// texts), the sound tags and the release with its log lines.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/character.h"
#include "media/media_support.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int FW = 10, FH = 12;  // frame size in the test sheets

// A 24-bit sheet: background (10, 200, 250), frames side by side with one background column
// between them, each frame red with a magenta (transparent) hole at (2, 2).
void make_sheet(const std::string &path, int frames, int extra_bottom = 1, int fw = FW) {
  const int w = 1 + frames * (fw + 1), h = 1 + FH + extra_bottom;
  BITMAP *b = create_bitmap_ex(24, w, h);
  clear_to_color(b, makecol24(10, 200, 250));
  for (int k = 0; k < frames; k++) {
    const int x = 1 + k * (fw + 1);
    rectfill(b, x, 1, x + fw - 1, FH, makecol24(200, 30, 30));
    putpixel(b, x + 2, 3, makecol24(255, 0, 255));
  }
  ASSERT_EQ(save_bitmap(path.c_str(), b, nullptr), 0);
  destroy_bitmap(b);
}

void make_character(const std::string &name, const std::string &text) {
  fs::create_directories("characters/" + name);
  write_text("characters/" + name + "/" + name + ".txt", text);
}

class Characters : public ::testing::Test {
 protected:
  ScratchDir dir;
  character c;
  void SetUp() override {
    set_color_depth(16);
    set_color_conversion(COLORCONV_TOTAL);
  }
  void TearDown() override {
    character_free(&c);
    release_characters();
  }
  std::string log() const { return read_file("log.txt"); }
};

TEST_F(Characters, ScanListsFoldersWithTheirTextFileAndLeavesOutBrokenOnes) {
  make_character("good", "a comment line\n[frames]   sheet.png  trailing words\n");
  make_sheet("characters/good/sheet.png", 15);
  make_character(".hidden", "[frames] sheet.png\n");
  make_sheet("characters/.hidden/sheet.png", 15);
  fs::create_directories("characters/notext");
  make_sheet("characters/notext/sheet.png", 15);
  make_character("broken", "[frames] missing.png\n");
  const std::string long_name(CHARACTER_NAME_SIZE, 'l');  // one byte too long for an entry
  make_character(long_name, "[frames] sheet.png\n");
  make_sheet("characters/" + long_name + "/sheet.png", 15);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(scan_characters());
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(character_count, 1);
  EXPECT_EQ(character_max_index, 0);
  EXPECT_STREQ(characters[0].name, "good");
  EXPECT_EQ(characters[0].usable, 1);
  EXPECT_EQ(characters[0].uses_datafile, 0);
  ASSERT_NE(characters[0].preview, nullptr);
  EXPECT_EQ(characters[0].preview->w, FW);
  EXPECT_EQ(characters[0].preview->h, FH);
  EXPECT_EQ(find_character("GOOD"), 0);
  EXPECT_NE(log().find(" good: ok\n"), std::string::npos);
  EXPECT_NE(log().find(" broken: error\n"), std::string::npos);
  EXPECT_NE(log().find(" " + long_name + ": error\n"), std::string::npos);
  EXPECT_NE(err.find("WLASNY WYGLAD   \nfailed depth loading: characters/broken/missing.png\n"
                     "wyglad zostal pominiety  \n[OK]"),
            std::string::npos);
}

TEST_F(Characters, ScanWithoutAnyUsableCharacterFails) {
  EXPECT_FALSE(scan_characters());
  make_character("broken", "no tags at all\n");
  EXPECT_FALSE(scan_characters());
  EXPECT_EQ(character_count, 0);
}

struct SheetCase {
  const char *label;
  int frames;          // frames drawn on the sheet; 0 = a sheet of a single colour
  bool loads;
  const char *alert;   // expected alert when the game loads it
};

class SheetFrames : public Characters, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetFrames, GameLoadsExactlyFifteenFrames) {
  const SheetCase k = GetParam();
  make_character("hero", "[frames] sheet.bmp\n");
  make_sheet("characters/hero/sheet.bmp", k.frames);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(scan_characters());  // a single-colour sheet is still listed
  std::string err = testing::internal::GetCapturedStderr();
  if (k.frames == 0) {
    EXPECT_NE(err.find("blad ladowania: characters/hero/sheet.bmp\nkolor tla ramki musi byc indexem "
                       "255(nie ma takiego pixela)         \n"),
              std::string::npos);
  }
  EXPECT_NE(characters[0].preview, nullptr);

  character_init(&c, "hero", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(character_load_frames(&c), k.loads);
  err = testing::internal::GetCapturedStderr();
  if (k.loads) {
    for (int i = 0; i < CHARACTER_FRAME_COUNT; i++) {
      ASSERT_NE(c.frames[i], nullptr) << i;
      EXPECT_EQ(bitmap_color_depth(c.frames[i]), 16);
      EXPECT_EQ(c.frames[i]->w, FW);
      EXPECT_EQ(c.frames[i]->h, FH);
    }
    // The hole is transparent, the rest of the frame keeps its colour.
    EXPECT_EQ(getpixel(c.frames[3], 2, 2), bitmap_mask_color(c.frames[3]));
    const int px = getpixel(c.frames[3], 5, 5);
    EXPECT_NEAR(getr16(px), 200, 8);
    EXPECT_NEAR(getg16(px), 30, 8);
  } else {
    EXPECT_NE(err.find(std::string("WLASNY WYGLAD   \n") + k.alert), std::string::npos) << err;
    // The frames cut before the failure are gone with it: the next attempt starts afresh.
    for (BITMAP *f : c.frames) EXPECT_EQ(f, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetFrames,
    ::testing::Values(SheetCase{"fifteen", 15, true, ""},
                      SheetCase{"sixteen", 16, true, ""},
                      SheetCase{"fourteen", 14, false,
                                "not enough frames in characters/hero/sheet.bmp\n"
                                "or unaligned frames (ERR: 14)\n[OK]"},
                      SheetCase{"single_colour", 0, false,
                                "not enough frames in characters/hero/sheet.bmp\n"
                                "or unaligned frames (ERR: 0)\n[OK]"}),
    [](const testing::TestParamInfo<SheetCase> &i) { return std::string(i.param.label); });

// Fourteen frames and a fifteenth that is a single column at the right border: the preview is
// fine, but the game never counts the last column, so that frame has no width.
TEST_F(Characters, FrameStartingInTheLastColumnFailsToLoadInTheGame) {
  make_character("hero", "[frames] sheet.bmp\n");
  make_sheet("characters/hero/sheet.bmp", 14);
  BITMAP *b = load_bitmap("characters/hero/sheet.bmp", nullptr);
  ASSERT_NE(b, nullptr);
  BITMAP *wider = create_bitmap_ex(bitmap_color_depth(b), b->w + 1, b->h);
  blit(b, wider, 0, 0, 0, 0, b->w, b->h);
  vline(wider, b->w, 0, b->h - 1, getpixel(b, 0, 0));
  putpixel(wider, b->w, 1, makecol_depth(bitmap_color_depth(b), 200, 30, 30));
  putpixel(wider, b->w, 2, makecol_depth(bitmap_color_depth(b), 200, 30, 30));
  ASSERT_EQ(save_bitmap("characters/hero/sheet.bmp", wider, nullptr), 0);
  destroy_bitmap(wider);
  destroy_bitmap(b);

  ASSERT_TRUE(scan_characters());
  character_init(&c, "hero", 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(character_load_frames(&c));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WLASNY WYGLAD   \nfailed to load characters/hero/sheet.bmp\n"
                     "palette might be messed up or frames are too few or unaligned\n[OK]"),
            std::string::npos)
      << err;
  for (BITMAP *f : c.frames) EXPECT_EQ(f, nullptr);
}

// Which line of the text file names the sheet: sheet a has frames 10 wide, sheet b 7 wide.
TEST_F(Characters, FirstFramesLineInItsExactFormNamesTheSheet) {
  make_sheet("a.png", 15);
  make_sheet("b.png", 15, 1, 7);
  struct Case {
    const char *text;
    int preview_width;  // 0: no preview
  };
  const Case cases[] = {
      {"[frames] a.png\n[frames] b.png\n", FW},         // the first line counts
      {"[frames]\tb.png\r\n", 7},                        // tab, CR LF line end
      {"[frames]b.png junk\n", 7},                        // no blank needed; value ends at one
      {"[Frames] a.png\n [frames] a.png\n[frames] b.png", 7},  // exact case, first column
      {"[frames]   \n[frames] a.png\n", 0},              // an empty value still counts
      {"frames a.png\n", 0},
  };
  for (const Case &k : cases) {
    fs::remove_all("characters/hero");
    make_character("hero", k.text);
    fs::copy_file("a.png", "characters/hero/a.png");
    fs::copy_file("b.png", "characters/hero/b.png");
    int uses_datafile = -1;
    PALETTE pal;
    testing::internal::CaptureStderr();
    BITMAP *preview = character_preview("hero", &uses_datafile, pal);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(preview ? preview->w : 0, k.preview_width) << k.text;
    if (preview) destroy_bitmap(preview);
  }
}

TEST_F(Characters, FrameOnTheBottomBorderLosesItsLastRowInTheGameButNotInThePreview) {
  make_character("hero", "[frames] sheet.png\n");
  make_sheet("characters/hero/sheet.png", 15, 0);  // frames reach the last row
  ASSERT_TRUE(scan_characters());
  EXPECT_EQ(characters[0].preview->h, FH);
  character_init(&c, "hero", 0);
  ASSERT_TRUE(character_load_frames(&c));
  EXPECT_EQ(c.frames[0]->h, FH - 1);
}

TEST_F(Characters, EightBitSheetUsesItsPaletteWithIndexZeroTransparent) {
  make_character("hero", "[frames] sheet.pcx\n");
  const int w = 1 + 15 * (FW + 1), h = FH + 2;
  BITMAP *b = create_bitmap_ex(8, w, h);
  clear_to_color(b, 255);
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i].r = pal[i].g = pal[i].b = 0;
  pal[5].r = 10; pal[5].g = 50; pal[5].b = 20;  // dark green ink
  pal[255].r = 63; pal[255].g = 63;              // the sheet's background
  for (int k = 0; k < 15; k++) {
    rectfill(b, 1 + k * (FW + 1), 1, k * (FW + 1) + FW, FH, 5);
    putpixel(b, 1 + k * (FW + 1) + 2, 3, 0);
  }
  ASSERT_EQ(save_bitmap("characters/hero/sheet.pcx", b, pal), 0);
  destroy_bitmap(b);

  character_init(&c, "hero", 0);
  ASSERT_TRUE(character_load_frames(&c));
  EXPECT_EQ(c.palette[0].r, 63);
  EXPECT_EQ(c.palette[0].b, 63);
  EXPECT_EQ(getpixel(c.frames[0], 2, 2), bitmap_mask_color(c.frames[0]));
  const int px = getpixel(c.frames[0], 5, 5);
  EXPECT_NEAR(getg16(px), 50 * 255 / 63, 8);
}

TEST_F(Characters, SheetWinsOverDatafileWhenBothAreNamed) {
  make_character("hero", "[datafile] hero.dat\n[frames] sheet.png\n");
  make_sheet("characters/hero/sheet.png", 15);
  ASSERT_TRUE(scan_characters());
  EXPECT_EQ(characters[0].uses_datafile, 0);
}

TEST_F(Characters, SoundTagsLoadTheLastLineAndReleaseLogsEverySound) {
  make_character("hero",
                 "[frames] sheet.png\n"
                 "[jumplo] short.wav\n"
                 "[jumplo]\tlong.ogg\n"
                 "[jumpmed] short.wav\n"
                 "[jumphi] short.wav\r\n"
                 "[death] long.ogg\n"
                 "[Edge] short.wav\n"        // wrong case: not a tag
                 " [pause] short.wav\n"      // not in the first column
                 "[greeting] missing.ogg\n"
                 "[bgmusic] song.MID\n");
  make_sheet("characters/hero/sheet.png", 15);
  write_wav("characters/hero/short.wav", 1, 22050, 300);
  ASSERT_TRUE(write_ogg("characters/hero/long.ogg", 1, 22050, 2000));
  write_midi("characters/hero/song.MID");

  character_init(&c, "hero", 0);
  ASSERT_TRUE(character_load_frames(&c));
  ASSERT_TRUE(character_load_sounds(&c));
  ASSERT_NE(c.jump_lo, nullptr);
  EXPECT_EQ(int(c.jump_lo->len), 2000);  // the second [jumplo] line counts
  ASSERT_NE(c.jump_med, nullptr);
  EXPECT_EQ(int(c.jump_med->len), 300);
  EXPECT_NE(c.jump_hi, nullptr);
  EXPECT_NE(c.death, nullptr);
  EXPECT_EQ(c.edge, nullptr);
  EXPECT_EQ(c.pause, nullptr);
  EXPECT_EQ(c.greeting, nullptr);
  EXPECT_NE(c.music_midi, nullptr);
  EXPECT_EQ(c.music, nullptr);

  character_free(&c);
  EXPECT_STREQ(c.name, "brak");
  EXPECT_EQ(c.frames[0], nullptr);
  const std::string l = log();
  EXPECT_NE(l.find("  loading from txtfile\n"), std::string::npos);
  EXPECT_NE(l.find("   [jumplo]     loading sound characters/hero/long.ogg\n"), std::string::npos);
  EXPECT_NE(l.find("   [greeting]   could not open OGG characters/hero/missing.ogg\n"),
            std::string::npos);
  EXPECT_NE(l.find("    destroying frames\n    destroying jump lo\n    destroying jump med\n"
                   "    destroying jump hi\n    destroying fall\n    destroying bg midi\n"),
            std::string::npos)
      << l;
}

struct MusicCase {
  std::vector<std::string> files;  // one "[bgmusic]" line each, in this order
  bool midi;
};

class MusicFiles : public Characters, public ::testing::WithParamInterface<MusicCase> {};

// The last "[bgmusic]" line decides, whichever kind of music the earlier ones named.
TEST_P(MusicFiles, BgmusicLoadsMidiByExtensionAndOtherwiseAsSample) {
  const MusicCase k = GetParam();
  std::string text = "[frames] sheet.png\n";
  for (const std::string &file : k.files) {
    text += "[bgmusic] " + file + "\n";
    const std::string path = "characters/hero/" + file;
    fs::create_directories("characters/hero");
    if (file.ends_with(".MID") || file.ends_with(".midi"))
      write_midi(path);
    else if (file.ends_with(".ogg"))
      ASSERT_TRUE(write_ogg(path, 2, 22050, 1000));
    else
      write_wav(path, 1, 22050, 1000);
  }
  make_character("hero", text);
  make_sheet("characters/hero/sheet.png", 15);
  character_init(&c, "hero", 0);
  ASSERT_TRUE(character_load_sounds(&c));
  EXPECT_EQ(c.music_midi != nullptr, k.midi);
  EXPECT_EQ(c.music != nullptr, !k.midi);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicFiles,
                         ::testing::Values(MusicCase{{"song.MID"}, true}, MusicCase{{"song.midi"}, true},
                                           MusicCase{{"song.ogg"}, false},
                                           MusicCase{{"song.wav"}, false},
                                           MusicCase{{"song.ogg", "tune.MID"}, true},
                                           MusicCase{{"tune.MID", "song.wav"}, false}));

// Stages a character datafile's palette and 15 frames (frame k is 12 + k wide) and returns the
// start of its manifest.
std::string stage_datafile_frames() {
  fs::create_directories("stage");
  std::string manifest = "PAL 000_palette.pcx\n";
  BITMAP *pal_img = create_bitmap_ex(8, 16, 16);
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i].r = pal[i].g = pal[i].b = i / 4;
  clear_bitmap(pal_img);
  EXPECT_EQ(save_bitmap("stage/000_palette.pcx", pal_img, pal), 0);
  destroy_bitmap(pal_img);
  for (int k = 1; k <= 15; k++) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d_frame.bmp", k);
    BITMAP *b = create_bitmap_ex(24, 12 + k, 20);
    clear_to_color(b, makecol24(255, 0, 255));
    rectfill(b, 2, 2, 8, 17, makecol24(30, 120, 200));
    EXPECT_EQ(save_bitmap((std::string("stage/") + name).c_str(), b, nullptr), 0);
    destroy_bitmap(b);
    manifest += std::string("BMP ") + name + "\n";
  }
  return manifest;
}

// Packs stage/ with the manifest into characters/<name>/<name>.dat, named by its text file.
void pack_character(const std::string &name, const std::string &manifest) {
  write_text("stage/manifest", manifest);
  fs::create_directories("characters/" + name);
  write_text("characters/" + name + "/" + name + ".txt", "[datafile] " + name + ".dat\n");
  const std::string packer = std::string(SKYHOP_SOURCE_DIR) + "/tools/pack_datafile.sh";
  RunResult r = run_program(packer, {"/usr/bin/dat", "/usr/bin/oggenc", "stage",
                                     fs::absolute("characters/" + name + "/" + name + ".dat").string()},
                            "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

// A datafile character whose sounds are a library sample (taken over from the datafile, so
// unloading the datafile must leave it alone) and Ogg bytes; a sound object counts only when
// one more object follows it.
TEST_F(Characters, DatafileSoundsAreTakenOverOrDecodedAndOnlyCountWithAFollower) {
  std::string manifest = stage_datafile_frames();
  write_wav("stage/016_jump_lo.wav", 1, 22050, 700);
  ASSERT_TRUE(write_ogg("stage/017_jump_med.ogg", 1, 22050, 900));
  write_text("stage/018_end.txt", "end");
  manifest += "SAMP 016_jump_lo.wav\nDATA 017_jump_med.ogg\nDATA 018_end.txt\n";
  ASSERT_NO_FATAL_FAILURE(pack_character("toad", manifest));

  ASSERT_TRUE(scan_characters());
  EXPECT_EQ(characters[0].uses_datafile, 1);
  EXPECT_EQ(characters[0].preview->w, 13);
  character_init(&c, "toad", 1);
  ASSERT_TRUE(character_load_frames(&c));
  EXPECT_EQ(c.frames[14]->w, 27);
  EXPECT_EQ(getpixel(c.frames[0], 0, 0), bitmap_mask_color(c.frames[0]));
  ASSERT_TRUE(character_load_sounds(&c));
  ASSERT_NE(c.jump_lo, nullptr);
  EXPECT_EQ(int(c.jump_lo->len), 700);
  ASSERT_NE(c.jump_med, nullptr);
  EXPECT_EQ(int(c.jump_med->len), 900);
  EXPECT_EQ(c.jump_hi, nullptr);  // object 18 has no follower: not a sound
  character_free(&c);  // releases the datafile, then the taken-over sample: no double release
  const std::string l = log();
  EXPECT_NE(l.find("  loading from datafile\n    loading jump lo\n    loading jump med\n"), std::string::npos);
  EXPECT_EQ(l.find("    loading jump hi\n"), std::string::npos);
  EXPECT_NE(l.find("    destroying datafile\n    destroying jump lo\n    destroying jump med\n"),
            std::string::npos)
      << l;
}

// Sound places holding a picture or a palette: the loader must not read them as Ogg bytes (their
// memory is a library structure, smaller than the size recorded for them); they stay silent and
// are logged like any object that is not Ogg Vorbis.
TEST_F(Characters, DatafileSoundObjectsOfOtherTypesStaySilent) {
  std::string manifest = stage_datafile_frames();
  BITMAP *b = create_bitmap_ex(24, 64, 64);
  clear_to_color(b, makecol24(1, 2, 3));
  ASSERT_EQ(save_bitmap("stage/016_picture.bmp", b, nullptr), 0);
  destroy_bitmap(b);
  fs::copy_file("stage/000_palette.pcx", "stage/017_palette.pcx");
  write_text("stage/018_end.txt", "end");
  manifest += "BMP 016_picture.bmp\nPAL 017_palette.pcx\nDATA 018_end.txt\n";
  ASSERT_NO_FATAL_FAILURE(pack_character("toad", manifest));

  character_init(&c, "toad", 1);
  ASSERT_TRUE(character_load_frames(&c));
  ASSERT_TRUE(character_load_sounds(&c));
  EXPECT_EQ(c.jump_lo, nullptr);
  EXPECT_EQ(c.jump_med, nullptr);
  const std::string l = log();
  EXPECT_NE(l.find("    loading jump lo\n   *** sound 16: failed to create ogg from buffer\n"
                   "    loading jump med\n   *** sound 17: failed to create ogg from buffer\n"),
            std::string::npos)
      << l;
}

// The characters shipped with the game: Hopster from his sheet and Ogg files, Frida from her
// datafile with her own sounds and music.
TEST(ShippedCharacters, BothLoadWithAllFramesAndTheirSounds) {
  set_color_depth(16);
  set_color_conversion(COLORCONV_TOTAL);
  GameFolder game;
  const std::string previous = fs::current_path().string();
  fs::current_path(game.path);
  ASSERT_TRUE(scan_characters());
  ASSERT_EQ(character_count, 2);
  const int hop = find_character(DEFAULT_CHARACTER), frog = find_character("frida_the_frog");
  ASSERT_GE(hop, 0);
  ASSERT_GE(frog, 0);
  EXPECT_EQ(characters[hop].uses_datafile, 0);
  EXPECT_EQ(characters[frog].uses_datafile, 1);

  character c;
  character_init(&c, characters[hop].name, 0);
  ASSERT_TRUE(character_load_frames(&c));
  ASSERT_TRUE(character_load_sounds(&c));
  for (SAMPLE *s : {c.jump_lo, c.jump_med, c.jump_hi, c.greeting, c.pause, c.death, c.edge}) EXPECT_NE(s, nullptr);
  EXPECT_EQ(c.music, nullptr);  // Hopster climbs to the standard music
  character_free(&c);

  character_init(&c, characters[frog].name, 1);
  ASSERT_TRUE(character_load_frames(&c));
  ASSERT_TRUE(character_load_sounds(&c));
  for (BITMAP *f : c.frames) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bitmap_color_depth(f), 16);
    EXPECT_EQ(f->h, c.frames[0]->h);
  }
  for (SAMPLE *s : {c.jump_lo, c.jump_med, c.jump_hi, c.greeting, c.pause, c.death, c.edge, c.music})
    EXPECT_NE(s, nullptr);
  EXPECT_GT(int(c.music->len), 20 * 22050);  // a real piece, not a beep
  character_free(&c);
  release_characters();
  const std::string log = read_file("log.txt");
  fs::current_path(previous);
  EXPECT_NE(log.find("  loading from datafile\n    loading jump lo\n"), std::string::npos);
  EXPECT_NE(log.find("    loading bg music\n"), std::string::npos);
  EXPECT_NE(log.find("    destroying datafile\n    destroying jump lo\n"), std::string::npos);
  EXPECT_NE(log.find("    destroying bg music\n"), std::string::npos);
}

}  // namespace
