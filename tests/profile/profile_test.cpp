/*
 * These tests cover player profiles stored under profiles/<name>/. Each profile has a <name>.skp
 * file, a <name>_stats.txt file and a replays folder. The .skp file is a 1360-byte record
 * protected by a check over every word but the check itself, followed by 36 bytes of key bindings
 * that the check does not cover. Creating, loading and saving pass the live key bindings in and
 * out: a successful create resets them to the defaults, a load fills them from the file, and a
 * failed create or load leaves them as they were. Saves go through temporary files so that a
 * failure keeps the old files. The same fixture also covers listing, deleting, name rules, options
 * and startup, which all use shared globals such as current_profile and current_config.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/config.h"
#include "base/le_bytes.h"
#include "base/safe_file.h"
#include "profile/profile.h"
#include "profile/stats.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Bindings that differ from the defaults in every field, to see which ones a load leaves.
controls custom_keys() {
  controls c{};
  c.use_joystick = 1;
  c.key_left = 1;
  c.key_right = 4;
  c.key_up = 23;
  c.key_down = 19;
  c.key_jump = 10;
  c.key_select = 11;
  c.key_pause = 12;
  c.input_flags = 0;
  return c;
}

// YYYY-MM-DD, digits where digits stand.
bool is_iso_date(const char *text) {
  // Each 'd' stands for one digit, any other character must match exactly, and the text must end
  // right after the pattern.
  static const char pattern[] = "dddd-dd-dd";
  for (std::size_t i = 0; i < sizeof pattern - 1; i++) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  return text[sizeof pattern - 1] == '\0';
}

// input_flags is left out of the comparison, so only the keys and the joystick choice are
// compared.
bool same_keys(const controls &a, const controls &b) {
  return a.use_joystick == b.use_joystick && a.key_left == b.key_left &&
         a.key_right == b.key_right && a.key_up == b.key_up && a.key_down == b.key_down &&
         a.key_jump == b.key_jump && a.key_select == b.key_select && a.key_pause == b.key_pause;
}

controls default_keys() {
  controls c{};
  controls_reset(c);
  return c;
}

class Profiles : public InWorkDir {
 protected:
  // The config and live keys are reset before each test, and current_profile in TearDown, because
  // they are globals that would otherwise leak from one test into the next.
  void SetUp() override {
    InWorkDir::SetUp();
    config_defaults(current_config);
    controls_reset(live);
  }
  void TearDown() override {
    current_profile.reset();
    InWorkDir::TearDown();
  }

  // A saved profile "Ola" with the custom keys and a few statistics.
  void save_ola() {
    // Creating resets the live keys to the defaults, so the custom keys are set after it. That way
    // they are the keys saved with the profile.
    profile_ptr p = profile_create("Ola", false, live);
    ASSERT_NE(p, nullptr);
    p->games_played = 12;
    p->highest_floor_ever = 321;
    live = custom_keys();
    ASSERT_EQ(profile_save(*p, live), 0);
  }

  controls live{};
};

// The offsets follow the record layout. The 6-byte magic comes first and the name starts right
// after it, then the check at 40 and the counters. Next come five-int arrays for cc_games at 96,
// cc_total at 116 and cc_best at 136, then in_a_row_best, and combo_ratings from 176. After
// total_jumps come 32 replay names of 32 bytes each from 220, then the settings, and finally the
// two 16-byte dates ending at 1360.
TEST_F(Profiles, RecordFieldsSitAtTheirOffsets) {
  profile p{};
  std::memcpy(p.magic, "SKP140", 6);
  std::snprintf(p.name, sizeof p.name, "%s", "abc");
  p.profile_check = 0xDEADBEEF;
  p.games_played = 101;
  p.longest_lost_combo = 102;
  p.cc_games[0] = 103;
  p.cc_total[0] = 104;
  p.cc_best[4] = 105;
  p.in_a_row_best[0] = 106;
  p.combo_ratings[9] = 107;
  p.total_jumps = 108;
  std::snprintf(p.best_replays[0], 32, "%s", "first");
  std::snprintf(p.best_replays[31], 32, "%s", "last");
  p.stars = 2;
  p.rejump = 1;
  std::snprintf(p.character_name, 64, "%s", "hopster");
  p.start_floor = 7;
  p.music_volume = 125;
  p.sound_volume = 250;
  std::snprintf(p.created, 16, "%s", "2009-03-07");
  std::snprintf(p.updated, 16, "%s", "2026-12-12");

  uint8_t b[PROFILE_SIZE];
  profile_encode(p, b);
  using le_bytes::get_i32;
  EXPECT_EQ(std::memcmp(b, "SKP140abc", 9), 0);
  EXPECT_EQ(le_bytes::get_u32(b + 40), 0xDEADBEEFu);
  const struct { int offset; int32_t value; } ints[] = {
      {44, 101}, {92, 102}, {96, 103}, {116, 104}, {152, 105}, {156, 106}, {212, 107},
      {216, 108}, {1244, 2}, {1248, 1}, {1316, 7}, {1320, 125}, {1324, 250}};
  for (const auto &i : ints) EXPECT_EQ(get_i32(b + i.offset), i.value) << "offset " << i.offset;
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 220), "first");
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 220 + 31 * 32), "last");
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 1252), "hopster");
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 1328), "2009-03-07");
  EXPECT_STREQ(reinterpret_cast<const char *>(b + 1344), "2026-12-12");

  // Decoding and encoding again must give back every byte, including the check and the padding.
  profile back{};
  profile_decode(back, b);
  uint8_t again[PROFILE_SIZE];
  profile_encode(back, again);
  EXPECT_EQ(std::memcmp(b, again, PROFILE_SIZE), 0);
}

// Flipping any bit outside bytes 40 to 43 must change the check, and flipping a bit inside them
// must not. The check also depends on where a word sits, so the same value at 100 and at 104 gives
// different checks.
TEST_F(Profiles, CheckCoversEveryWordButItself) {
  uint8_t b[PROFILE_SIZE] = {};
  uint32_t base = profile_check(b);
  for (int offset : {0, 5, 39, 44, 700, 1359}) {
    uint8_t e[PROFILE_SIZE] = {};
    e[offset] = 1;
    EXPECT_NE(profile_check(e), base) << offset;
  }
  // Every bit of every byte outside the check field, on a record with real content.
  uint8_t full[PROFILE_SIZE];
  // The byte pattern is i * 37 + 11 kept to 8 bits, which gives a record whose bytes vary instead
  // of being mostly zero.
  for (int i = 0; i < PROFILE_SIZE; i++) full[i] = uint8_t(i * 37 + 11);
  const uint32_t full_base = profile_check(full);
  for (int offset = 0; offset < PROFILE_SIZE; offset++) {
    for (int bit = 0; bit < 8; bit++) {
      uint8_t e[PROFILE_SIZE];
      std::memcpy(e, full, sizeof full);
      e[offset] ^= uint8_t(1 << bit);
      bool in_check = offset >= 40 && offset < 44;
      EXPECT_EQ(profile_check(e) != full_base, !in_check) << offset << " bit " << bit;
    }
  }
  uint8_t c[PROFILE_SIZE] = {};
  le_bytes::put_u32(c + 40, 0x12345678);  // the check field counts as zero
  EXPECT_EQ(profile_check(c), base);
  // The same word at another position gives another value.
  uint8_t w1[PROFILE_SIZE] = {}, w2[PROFILE_SIZE] = {};
  le_bytes::put_u32(w1 + 100, 7);
  le_bytes::put_u32(w2 + 104, 7);
  EXPECT_NE(profile_check(w1), profile_check(w2));
}

// The check of two fixed records, computed once. Every stored profile depends on the digest
// staying exactly as it is: a changed constant would turn them all away.
TEST_F(Profiles, CheckOfFixedRecordsNeverChanges) {
  uint8_t zero[PROFILE_SIZE] = {};
  EXPECT_EQ(profile_check(zero), 0x63502072u) << "all zero";
  uint8_t full[PROFILE_SIZE];
  for (int i = 0; i < PROFILE_SIZE; i++) full[i] = uint8_t(i * 37 + 11);
  EXPECT_EQ(profile_check(full), 0x53c62684u) << "every byte set";
}

// A new profile starts with the same created and updated date. Its stats file matches
// write_stats_text for the new record, and no temporary file is left next to the .skp.
TEST_F(Profiles, CreateMakesFolderFileStatsAndReplays) {
  live = custom_keys();
  profile_ptr p = profile_create("guest", true, live);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(same_keys(live, default_keys()));  // a new profile starts with the default keys
  EXPECT_EQ(fs::file_size("profiles/guest/guest.skp"), 1396u);
  EXPECT_TRUE(fs::is_directory("profiles/guest/replays"));
  EXPECT_TRUE(fs::is_regular_file("profiles/guest/guest_stats.txt"));
  EXPECT_EQ(std::memcmp(p->magic, "SKP140", 6), 0);
  EXPECT_STREQ(p->name, "guest");
  EXPECT_STREQ(p->character_name, "hopster_the_hopper");
  EXPECT_EQ(p->rejump, 1);
  EXPECT_EQ(p->stars, 0);
  EXPECT_EQ(p->start_floor, 0);
  EXPECT_EQ(p->music_volume, 150);
  EXPECT_EQ(p->sound_volume, 150);
  EXPECT_EQ(p->games_played, 0);
  EXPECT_EQ(p->best_replays[0][0], 0);
  EXPECT_TRUE(is_iso_date(p->created)) << p->created;
  EXPECT_STREQ(p->created, p->updated);
  EXPECT_EQ(slurp("profiles/guest/guest_stats.txt"), write_stats_text(*p));
  EXPECT_TRUE(temp_files_of("profiles/guest/guest.skp").empty());
}

// The second argument allows writing over an existing profile. An overwritten profile starts again
// from zero counts.
TEST_F(Profiles, CreateRefusesAnExistingProfileUnlessOverwriting) {
  save_ola();
  EXPECT_EQ(profile_create("Ola", false, live), nullptr);
  profile_ptr fresh = profile_create("Ola", true, live);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->games_played, 0);
}

// A creation that fails (the disk full, or a name already taken) changes nothing: the live
// bindings stay those of the profile in use, which is saved with them afterwards.
TEST_F(Profiles, FailedCreationLeavesTheLiveKeysAlone) {
  save_ola();
  live = custom_keys();
  {
    FullDisk full(100);
    EXPECT_EQ(profile_create("Ann", false, live), nullptr);
  }
  EXPECT_TRUE(same_keys(live, custom_keys()));
  EXPECT_EQ(profile_create("Ola", false, live), nullptr);
  EXPECT_TRUE(same_keys(live, custom_keys()));
  EXPECT_FALSE(fs::exists("profiles/Ann/Ann.skp"));

  // A creation that succeeds starts the new profile on the default keys.
  ASSERT_NE(profile_create("Ann", false, live), nullptr);
  EXPECT_TRUE(same_keys(live, default_keys()));
}

// Names are unique without regard to case: a twin of an existing profile, the guest's included,
// is refused (overwriting the same name on purpose stays possible).
TEST_F(Profiles, NamesAreUniqueWithoutRegardToCase) {
  ASSERT_NE(profile_create("guest", true, live), nullptr);
  ASSERT_NE(profile_create("Zed", false, live), nullptr);
  struct attempt {
    const char *name;
    bool created;
  };
  for (const attempt &a : {attempt{"zed", false}, attempt{"ZED", false}, attempt{"Guest", false},
                           attempt{"GUEST", false}, attempt{"Zed2", true}, attempt{"guest2", true}}) {
    EXPECT_EQ(profile_create(a.name, false, live) != nullptr, a.created) << a.name;
    EXPECT_EQ(fs::exists(std::string("profiles/") + a.name), a.created) << a.name;
  }
  // A deleted profile whose replays keep its folder does not hold its name.
  spit("profiles/Zed2/replays/Zed2_best_score_10.skr", "replay");
  profile_delete("Zed2");
  EXPECT_NE(profile_create("zed2", false, live), nullptr);
}

// Leaving the options saves only a real change: the snapshot sees every option and key, but not
// the date a save stamps.
TEST_F(Profiles, SnapshotSeesOptionsAndKeysButNotTheSaveDate) {
  save_ola();
  profile_ptr p = profile_load("Ola", live);
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> kept = profile_snapshot(*p, live);
  std::snprintf(p->updated, sizeof p->updated, "%s", "1999-01-01");
  EXPECT_EQ(profile_snapshot(*p, live), kept);
  struct change {
    const char *what;
    std::function<void(profile &, controls &)> make;
  };
  for (const change &c : {change{"music", [](profile &q, controls &) { q.music_volume += 25; }},
                          change{"start floor", [](profile &q, controls &) { q.start_floor = 1; }},
                          change{"character", [](profile &q, controls &) { q.character_name[0] = 'x'; }},
                          change{"rejump", [](profile &q, controls &) { q.rejump = 0; }},
                          change{"left key", [](profile &, controls &k) { k.key_left = 3; }}}) {
    // Each change is made on copies, so every comparison is against the same unchanged profile and
    // keys.
    profile q = *p;
    controls k = live;
    c.make(q, k);
    EXPECT_NE(profile_snapshot(q, k), kept) << c.what;
  }
}

TEST_F(Profiles, DatesPadMonthAndDay) {
  EXPECT_EQ(profile_date_text(2009, 3, 7), "2009-03-07");
  EXPECT_EQ(profile_date_text(2010, 10, 9), "2010-10-09");
  EXPECT_EQ(profile_date_text(2026, 12, 31), "2026-12-31");
}

TEST_F(Profiles, LoadReturnsTheRecordAndItsKeys) {
  save_ola();
  controls_reset(live);
  profile_ptr p = profile_load("Ola", live);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->games_played, 12);
  EXPECT_EQ(p->highest_floor_ever, 321);
  EXPECT_TRUE(same_keys(live, custom_keys()));
  EXPECT_EQ(profile_load("Nobody", live), nullptr);
}

// The flipped bytes include the magic, the name, the check itself and the dates, and each one
// alone is enough to refuse the load. The live keys stay at the defaults they were reset to just
// before.
TEST_F(Profiles, ChangedRecordByteRejectsAndKeepsTheLiveKeys) {
  save_ola();
  std::string good = slurp("profiles/Ola/Ola.skp");
  ASSERT_EQ(good.size(), 1396u);
  for (int offset : {0, 6, 40, 44, 700, 1300, 1359}) {
    std::string bad = good;
    bad[offset] ^= 0x01;
    spit("profiles/Ola/Ola.skp", bad);
    controls_reset(live);
    EXPECT_EQ(profile_load("Ola", live), nullptr) << "offset " << offset;
    EXPECT_TRUE(same_keys(live, default_keys())) << "offset " << offset;
  }
}

// The bindings follow the record at 1360, and key_jump is the sixth int after use_joystick and
// four keys. Because the check does not cover them, an edited binding still loads.
TEST_F(Profiles, ChangedControlsByteStillLoads) {
  save_ola();
  std::string file = slurp("profiles/Ola/Ola.skp");
  le_bytes::put_i32(reinterpret_cast<uint8_t *>(file.data()) + 1360 + 4 * 5, 57);  // key_jump
  spit("profiles/Ola/Ola.skp", file);
  profile_ptr p = profile_load("Ola", live);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(live.key_jump, 57);
  EXPECT_EQ(live.key_left, custom_keys().key_left);
}

// A file shorter than the 1360-byte record is refused, and an empty file counts as shorter. A file
// that is cut inside the bindings still loads its record, but every key falls back to the default.
TEST_F(Profiles, TruncatedFiles) {
  save_ola();
  std::string good = slurp("profiles/Ola/Ola.skp");
  // Cut inside the record: rejected.
  spit("profiles/Ola/Ola.skp", good.substr(0, 1359));
  EXPECT_EQ(profile_load("Ola", live), nullptr);
  spit("profiles/Ola/Ola.skp", "");
  EXPECT_EQ(profile_load("Ola", live), nullptr);
  // Cut inside the bindings: the record stands, the keys fall back to the defaults.
  spit("profiles/Ola/Ola.skp", good.substr(0, 1370));
  live = custom_keys();
  profile_ptr p = profile_load("Ola", live);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->games_played, 12);
  EXPECT_TRUE(same_keys(live, default_keys()));
}

// The save must fail once a 700-byte limit on file size cuts the write short. Both the .skp and
// the stats file must still hold their previous contents, with no temporary left behind.
TEST_F(Profiles, SaveFailingMidwayKeepsThePreviousFiles) {
  save_ola();
  std::string before = slurp("profiles/Ola/Ola.skp");
  std::string stats_before = slurp("profiles/Ola/Ola_stats.txt");
  profile_ptr p = profile_load("Ola", live);
  ASSERT_NE(p, nullptr);
  p->games_played = 13;
  profile &record = *p;
  controls keys = live;
  EXPECT_FALSE(with_file_size_limit(700, [&] { return profile_save(record, keys) == 0; }));
  EXPECT_EQ(slurp("profiles/Ola/Ola.skp"), before);
  EXPECT_EQ(slurp("profiles/Ola/Ola_stats.txt"), stats_before);
  EXPECT_TRUE(temp_files_of("profiles/Ola/Ola.skp").empty());
  profile_ptr still = profile_load("Ola", live);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->games_played, 12);
}

// When no file descriptor is free, profile_save returns -1 and leaves both files as they were.
TEST_F(Profiles, SaveReportsAFileThatCannotBeOpened) {
  save_ola();
  profile_ptr p = profile_load("Ola", live);
  const std::string before = slurp("profiles/Ola/Ola.skp"), stats_before = slurp("profiles/Ola/Ola_stats.txt");
  p->games_played++;
  // No temporary can be made: the save says so and both files stay as they were.
  EXPECT_TRUE(with_no_free_descriptor([&] { return profile_save(*p, live) == -1; }));
  EXPECT_EQ(slurp("profiles/Ola/Ola.skp"), before);
  EXPECT_EQ(slurp("profiles/Ola/Ola_stats.txt"), stats_before);
}

TEST_F(Profiles, DeleteRemovesEverythingButSavedReplays) {
  save_ola();
  spit("profiles/Ola/Ola.skp.tmp.Ab12Cd", "an interrupted save's");
  spit("profiles/Ola/Ola_stats.txt.tmp.xY9z0q", "an interrupted save's");
  profile_delete("Ola");
  EXPECT_FALSE(fs::exists("profiles/Ola"));

  save_ola();
  spit("profiles/Ola/replays/Ola_best_score_100.skr", "replay");
  profile_delete("Ola");
  EXPECT_TRUE(fs::exists("profiles/Ola/replays/Ola_best_score_100.skr"));
  EXPECT_FALSE(fs::exists("profiles/Ola/Ola.skp"));
  EXPECT_FALSE(fs::exists("profiles/Ola/Ola_stats.txt"));
  profile_list_rebuild();
  EXPECT_EQ(std::count(profile_list.begin(), profile_list.end(), "Ola"), 0);
}

// A folder counts only if it holds a .skp named after the folder and is not hidden. The rebuild
// returns the list size, which includes the "CREATE NEW PROFILE" entry kept first.
TEST_F(Profiles, ListHoldsFoldersWithTheirProfileFile) {
  save_ola();
  ASSERT_NE(profile_create("guest", true, live), nullptr);
  fs::create_directories("profiles/empty");             // no profile file
  fs::create_directories("profiles/.hidden");
  spit("profiles/.hidden/.hidden.skp", "x");
  spit("profiles/loose.skp", "x");                      // a file, not a folder
  fs::create_directories("profiles/other");
  spit("profiles/other/wrong_name.skp", "x");
  EXPECT_EQ(profile_list_rebuild(), 3);
  EXPECT_EQ(profile_list[0], "CREATE NEW PROFILE");
  std::vector<std::string> names(profile_list.begin() + 1, profile_list.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ola", "guest"}));
}

// Each byte that is not an ASCII letter or digit becomes one underscore, including each 0xE9 byte.
TEST_F(Profiles, SanitizeKeepsLettersAndDigits) {
  const struct { const char *in, *out; } cases[] = {
      {"two words!", "two_words_"}, {"Ola99", "Ola99"}, {"a.b_c", "a_b_c"},
      {"\xE9t\xE9", "_t_"}, {"", ""}};
  for (const auto &c : cases) EXPECT_EQ(sanitize_name(c.in), c.out);
}

// The folder part and the .skp ending are dropped. What remains must be made of letters, digits
// and underscores, at most 30 characters long, and not empty. A failure leaves the name empty.
TEST_F(Profiles, CommandLineNamesMustBeTypedNames) {
  const struct { const char *file; bool ok; const char *name; } cases[] = {
      {"Ola.skp", true, "Ola"},
      {"/home/x/saves/Ola_2.skp", true, "Ola_2"},
      {"profiles/guest/guest.skp", true, "guest"},
      {"Ola", true, "Ola"},
      {"../Ola.skp", true, "Ola"},  // the folder is dropped, only the name is used
      {"two words.skp", false, ""},
      {"..skp", false, ""},
      {".skp", false, ""},
      {"a;rm.skp", false, ""},
      {"abcdefghijklmnopqrstuvwxyz12345.skp", false, ""},  // 31 characters
      {"abcdefghijklmnopqrstuvwxyz1234.skp", true, "abcdefghijklmnopqrstuvwxyz1234"},
  };
  for (const auto &c : cases) {
    std::string name;
    EXPECT_EQ(profile_name_from_file(c.file, name), c.ok) << c.file;
    EXPECT_EQ(name, c.name) << c.file;
  }
}

// The name must also pass the name rules before any file is looked at. That is why a real "O la"
// folder holding a valid copy of the file is still refused.
TEST_F(Profiles, CommandLineProfileMustExistAndLoad) {
  save_ola();
  controls_reset(live);
  std::string name;
  EXPECT_TRUE(command_line_profile("/somewhere/else/Ola.skp", name));
  EXPECT_EQ(name, "Ola");
  EXPECT_FALSE(command_line_profile("Nobody.skp", name));
  EXPECT_EQ(name, "");
  // A name outside the alphabet never reaches the file system, even if such a folder exists.
  fs::create_directories("profiles/O la");
  fs::copy_file("profiles/Ola/Ola.skp", "profiles/O la/O la.skp");
  EXPECT_FALSE(command_line_profile("O la.skp", name));
}

// Applying copies the profile's volumes, rejump and stars into current_config, points replays_dir
// at the profile's replays folder and calls the hook with the profile. Storing copies the config
// back, and only the fields changed here differ afterwards.
TEST_F(Profiles, ApplyAndStoreSettings) {
  profile_ptr p = profile_create("Ola", false, live);
  p->music_volume = 25;
  p->sound_volume = 50;
  p->rejump = 0;
  p->stars = 2;
  static std::string hooked;
  profile_options_hook = [](const profile &q) { hooked = q.name; };
  apply_profile_options(*p);
  profile_options_hook = nullptr;
  EXPECT_EQ(hooked, "Ola");
  EXPECT_EQ(current_config.music_volume, 25);
  EXPECT_EQ(current_config.sound_volume, 50);
  EXPECT_EQ(current_config.rejump, 0);
  EXPECT_EQ(current_config.stars, 2);
  EXPECT_EQ(replays_dir, "profiles/Ola/replays/");

  current_config.music_volume = 100;
  current_config.stars = 1;
  store_options_into_profile(*p);
  EXPECT_EQ(p->music_volume, 100);
  EXPECT_EQ(p->stars, 1);
  EXPECT_EQ(p->sound_volume, 50);
}

// The log lines must match exactly, trailing blanks included, since each is checked as a whole.
TEST_F(Profiles, StartupOnAFreshInstallCreatesGuest) {
  ASSERT_TRUE(profile_startup(live));
  ASSERT_NE(current_profile, nullptr);
  EXPECT_STREQ(current_profile->name, "guest");
  EXPECT_STREQ(current_config.last_profile, "guest");
  EXPECT_TRUE(fs::is_regular_file("profiles/guest/guest.skp"));
  EXPECT_TRUE(fs::is_regular_file("profiles/guest/guest_stats.txt"));
  EXPECT_TRUE(fs::is_directory("profiles/guest/replays"));
  EXPECT_EQ(replays_dir, "profiles/guest/replays/");
  EXPECT_EQ(slurp("log.txt"),
            "Sprawdzam folder profilu  \n"
            "  nie istnieje, sprobuj stworzyc  \n"
            "Sprawdzam dostepne profile \n"
            "Laduje profile \n"
            " laduje  'guest'\n"
            " profile not found 'guest'\n"
            " trying to load default profile 'guest'\n"
            " profile not found 'guest'\n"
            " created profile 'guest'\n");
}

// The flipped byte makes the last profile fail its check. Startup then loads the existing guest
// instead and records guest as the last profile, with no line about creating one.
TEST_F(Profiles, StartupFallsBackToGuestFromABrokenProfile) {
  save_ola();
  ASSERT_NE(profile_create("guest", true, live), nullptr);
  std::string file = slurp("profiles/Ola/Ola.skp");
  file[100] ^= 0x01;
  spit("profiles/Ola/Ola.skp", file);
  std::snprintf(current_config.last_profile, sizeof current_config.last_profile, "Ola");
  fs::remove("log.txt");
  ASSERT_TRUE(profile_startup(live));
  EXPECT_STREQ(current_profile->name, "guest");
  EXPECT_STREQ(current_config.last_profile, "guest");
  EXPECT_EQ(slurp("log.txt"),
            "Sprawdzam folder profilu  \n"
            "Sprawdzam dostepne profile \n"
            "Laduje profile \n"
            " laduje  'Ola'\n"
            " profile not found 'Ola'\n"
            " trying to load default profile 'guest'\n");
}

// The list holds the "CREATE NEW PROFILE" entry and the single saved profile.
TEST_F(Profiles, StartupLoadsTheLastProfile) {
  save_ola();
  std::snprintf(current_config.last_profile, sizeof current_config.last_profile, "Ola");
  controls_reset(live);
  ASSERT_TRUE(profile_startup(live));
  EXPECT_STREQ(current_profile->name, "Ola");
  EXPECT_TRUE(same_keys(live, custom_keys()));
  EXPECT_EQ(profile_list.size(), 2u);
}

// The match ignores case but must cover the whole name, so "guests" and the empty name are not the
// guest.
TEST_F(Profiles, GuestIsRecognisedWithoutCase) {
  EXPECT_TRUE(profile_is_guest("guest"));
  EXPECT_TRUE(profile_is_guest("GUEST"));
  EXPECT_FALSE(profile_is_guest("guests"));
  EXPECT_FALSE(profile_is_guest(""));
}

}  // namespace
