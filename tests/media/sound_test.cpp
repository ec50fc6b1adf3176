// The effects datafile decoded into the slot table, its failures in the log, and character
// sound files by extension.
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>

#include "base/data_password.h"
#include "media/media_support.h"
#include "media/sound.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

struct Effects : ::testing::Test {
  void TearDown() override { release_effects(); }
};

TEST_F(Effects, ShippedDatafileFillsEverySlotInLoadOrder) {
  GameFolder game;
  ScratchDir dir;  // for the log
  fs::create_directories("data");
  fs::copy_file(game.file("data/sfx13.dat"), "data/sfx13.dat");
  int steps = 0;
  static int *counter;
  counter = &steps;
  EXPECT_EQ(load_effects([] { ++*counter; }), SFX_COUNT);
  EXPECT_EQ(steps, 2 + SFX_COUNT);  // before the file, per object, before decoding
  for (int i = 0; i < SFX_COUNT; i++) {
    ASSERT_NE(effects[i], nullptr) << i;
    EXPECT_EQ(effects[i]->bits, 16);
  }
  // The two pieces of music play for a while; the effects are short.
  for (int music : {SFX_GAME_MUSIC, SFX_MENU_MUSIC}) {
    EXPECT_GT(double(effects[music]->len) / effects[music]->freq, 30.0);
  }
  EXPECT_LT(double(effects[SFX_MENU_MOVE]->len) / effects[SFX_MENU_MOVE]->freq, 0.5);
  // Combo sounds rise with the level: count the zero crossings of their opening note.
  auto crossings = [](const SAMPLE *s) {
    const auto *w = static_cast<const uint16_t *>(s->data);
    int n = 0;
    for (int i = 1; i < 1500; i++) n += (w[i - 1] < 0x8000) != (w[i] < 0x8000);
    return n;
  };
  for (int level = 1; level < 10; level++) {
    EXPECT_GT(crossings(effects[SFX_COMBO[level]]), crossings(effects[SFX_COMBO[level - 1]])) << level;
  }
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find("Laduje  SFX\n laduje  sounds\n sfx13.dat loaded\nLadowanie dzwiekow z pliku   \n"
                     "Releasing ogg datafile.\n"),
            std::string::npos)
      << log;
  release_effects();
  for (SAMPLE *s : effects) EXPECT_EQ(s, nullptr);
}

TEST_F(Effects, MissingDatafileLeavesTheGameSilent) {
  ScratchDir dir;
  EXPECT_EQ(load_effects(), 0);
  for (SAMPLE *s : effects) EXPECT_EQ(s, nullptr);
  EXPECT_NE(read_file("log.txt").find(" could not load data/sfx13.dat\n no sounds loaded\n"), std::string::npos);
  play_menu_move();  // an empty slot is simply not played
  play_menu_select();
}

// Objects 10 and 0 hold a WAV file: their slots stay empty, the others fill, and the failures are
// logged in decoding order (object 10 is decoded before object 0).
TEST_F(Effects, ObjectThatIsNotOggLeavesOnlyItsSlotEmpty) {
  ScratchDir dir;
  fs::create_directories("stage");
  ASSERT_TRUE(write_ogg("stage/one.ogg", 1, 22050, 500));
  write_wav("stage/one.wav", 1, 22050, 500);
  std::string manifest;
  for (int i = 0; i < SFX_COUNT; i++) {
    const bool wav = i == SFX_HURRY_UP || i == SFX_MILESTONE;
    char name[32];
    std::snprintf(name, sizeof name, "%03d_sound.%s", i, wav ? "wav" : "ogg");
    fs::copy_file(wav ? "stage/one.wav" : "stage/one.ogg", std::string("stage/") + name);
    manifest += std::string("DATA ") + name + "\n";
  }
  write_text("stage/manifest", manifest);
  fs::create_directories("data");
  // The packer the build uses.
  const std::string packer = std::string(SKYHOP_SOURCE_DIR) + "/tools/pack_datafile.sh";
  RunResult r = run_program(packer,
                            {"/usr/bin/dat", "/usr/bin/oggenc", "stage", fs::absolute("data/sfx13.dat").string(),
                             data_password()},
                            fs::current_path().string());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(load_effects(), SFX_COUNT - 2);
  EXPECT_EQ(effects[SFX_HURRY_UP], nullptr);
  EXPECT_EQ(effects[SFX_MILESTONE], nullptr);
  EXPECT_NE(effects[SFX_CLOCK], nullptr);
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find("Ladowanie dzwiekow z pliku   \n"
                     "   *** sound 10: failed to create ogg from buffer\n"
                     "   *** sound 0: failed to create ogg from buffer\n"
                     "Releasing ogg datafile.\n"),
            std::string::npos)
      << log;
}

// A viewed replay's fast-forward raises effects by an octave, skipping ahead by one more; skipping
// ahead alone also doubles once.
TEST(SoundPitch, FastForwardAndSkipAheadEachDoubleTheFrequency) {
  const sound_conditions saved = sound_state;
  const struct {
    int fast_forward, skip_ahead, frequency;
  } cases[] = {{0, 0, 1000}, {1, 0, 2000}, {0, 3, 2000}, {5, 1, 4000}};
  for (const auto &k : cases) {
    sound_state.fast_forward = k.fast_forward;
    sound_state.skip_ahead = k.skip_ahead;
    EXPECT_EQ(effect_frequency(), k.frequency) << k.fast_forward << " " << k.skip_ahead;
  }
  sound_state = saved;
}

struct SoundFileCase {
  const char *file;
  const char *content;  // "ogg", "wav", "junk" or "none"
  bool loads;
  const char *log;
};

class SoundFiles : public ::testing::TestWithParam<SoundFileCase> {};

TEST_P(SoundFiles, LoadByExtensionAndLogFailures) {
  const SoundFileCase k = GetParam();
  ScratchDir dir;
  const std::string content = k.content;
  if (content == "ogg") {
    ASSERT_TRUE(write_ogg(k.file, 1, 22050, 800));
  }
  if (content == "wav") write_wav(k.file, 1, 22050, 800);
  if (content == "junk") write_text(k.file, "this is not a sound at all");
  SAMPLE *s = load_sound_file("[edge]", k.file);
  EXPECT_EQ(s != nullptr, k.loads);
  if (s) {
    EXPECT_EQ(int(s->len), 800);
    destroy_sample(s);
  }
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find(std::string("   [edge]       loading sound ") + k.file + "\n"), std::string::npos);
  if (*k.log) {
    EXPECT_NE(log.find(k.log), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sound, SoundFiles,
    ::testing::Values(SoundFileCase{"a.ogg", "ogg", true, ""}, SoundFileCase{"a.OGG", "ogg", true, ""},
                      SoundFileCase{"a.wav", "wav", true, ""},
                      SoundFileCase{"a.ogg", "none", false, "   [edge]       could not open OGG a.ogg\n"},
                      SoundFileCase{"a.ogg", "junk", false, "   [edge]       could not load a.ogg as ogg\n"},
                      SoundFileCase{"a.wav", "none", false, "   [edge]       could not open a.wav\n"}));

}  // namespace
