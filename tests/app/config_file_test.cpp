/*
 * Tests of the settings file: the record's byte layout, the check over its guarded bytes, and the
 * packed file holding the record followed by fifteen high-score tables. Each test starts in a
 * fresh work folder with fresh tables and default settings. Most write a sample with
 * config_file_write, unpack the file, edit or cut its bytes and pack them back before
 * config_file_load, so the load meets a damaged file. A failed check resets the whole record to
 * defaults, while each table is checked and reset on its own; a save that fails leaves the old
 * file and no temporary behind.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "base/safe_file.h"
#include "profile/hiscore.h"
#include "base/le_bytes.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// The record plus fifteen tables of 200 bytes each (15 × 200 = 3000); table 14 starts at
// CONFIG_SIZE + 2800.
constexpr int FILE_BYTES = CONFIG_SIZE + 3000;

// The uncompressed content of a packed file, or empty if it does not open as one.
std::vector<uint8_t> unpack(const char *path) {
  // Empty when the file cannot be opened, so the callers' size checks fail instead of indexing
  // into nothing.
  std::vector<uint8_t> bytes;
  PACKFILE *f = pack_fopen(path, "rp");
  if (!f) return bytes;
  // Reads in 512-byte chunks until pack_fread returns zero or less, so content of any length is
  // collected.
  uint8_t chunk[512];
  long got;
  while ((got = pack_fread(chunk, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  pack_fclose(f);
  return bytes;
}

// Compresses with "wp", the same packed form config_file_write produces, so edited bytes reach
// config_file_load the way a real file would.
void pack(const char *path, const std::vector<uint8_t> &bytes) {
  PACKFILE *f = pack_fopen(path, "wp");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(pack_fwrite(bytes.data(), long(bytes.size()), f), long(bytes.size()));
  pack_fclose(f);
}

// Each test gets newly created tables, default settings and a browser sort of 1, the values a
// reset is compared against.
class Settings : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    ASSERT_TRUE(hiscore_tables_create(hiscore_tables));
    config_defaults(current_config);
    // A load copies the stored replay_sort here, so it must start at a known value for a reset to
    // be visible.
    replay_browser_sort = 1;
  }
  void TearDown() override {
    hiscore_tables_free(hiscore_tables);
    InWorkDir::TearDown();
  }

  // A settings file with recognisable values in every field and a few high scores.
  void save_sample() {
    // Every value differs from its default (stars 0, rejump 1, music 150, last_profile "guest"),
    // so a reset to defaults is told apart from a kept record.
    current_config.stars = 2;
    current_config.fullscreen = 1;
    current_config.rejump = 0;
    current_config.music_volume = 75;
    current_config.sound_volume = 200;
    current_config.start_speed = 7;
    current_config.times_started = 41;
    std::snprintf(current_config.last_profile, sizeof current_config.last_profile, "Ola");
    // The write stores the browser's sort as the record's replay_sort; the load test reads back 3
    // in both.
    replay_browser_sort = 3;
    // The first and the last of the fifteen tables, so damage in between can be checked against
    // both ends.
    hiscore_insert(*hiscore_tables[0], 1234, "Ola");
    hiscore_insert(*hiscore_tables[14], 7, "ABC");
    ASSERT_TRUE(config_file_write());
  }
};

TEST_F(Settings, DefaultsTakeTheSizeOfTheComFile) {
  config cfg;
  config_defaults(cfg);
  EXPECT_EQ(cfg.stars, 0);
  EXPECT_EQ(cfg.rejump, 1);
  EXPECT_EQ(cfg.fullscreen, 0);
  EXPECT_EQ(cfg.floor_shrink, 1);
  EXPECT_EQ(cfg.floor_size, 1);
  EXPECT_EQ(cfg.start_speed, 5);
  EXPECT_EQ(cfg.speed_increase, 1);
  EXPECT_EQ(cfg.gravity, 1);
  EXPECT_EQ(cfg.music_volume, 150);
  EXPECT_EQ(cfg.sound_volume, 150);
  EXPECT_EQ(cfg.replay_sort, 1);
  EXPECT_STREQ(cfg.date_text_1, "2001-12-22");
  EXPECT_STREQ(cfg.date_text_2, "1111-22-33");
  std::string web = config_web_address(cfg);
  EXPECT_EQ(web.substr(web.size() - 15), "/?src=sk14_game");
  EXPECT_STREQ(cfg.com_file_name, "default.dat");
  EXPECT_EQ(cfg.com_file_size, 0);  // no data/com/default.dat here
  EXPECT_STREQ(cfg.last_profile, "guest");
  EXPECT_EQ(cfg.times_started, 0);

  // com_file_size is the size of data/com/default.dat: 0 while it is missing, 123 after 123 bytes
  // are written.
  fs::create_directories("data/com");
  spit("data/com/default.dat", std::string(123, 'x'));
  config_defaults(cfg);
  EXPECT_EQ(cfg.com_file_size, 123);
}

// The record is little-endian 32-bit integers at 0 to 47, then fixed text fields: date_text_1 at
// 48, date_text_2 at 64, web_address at 80 (256 bytes), com_file_name at 336, com_file_size at
// 592, last_profile at 596 (32 bytes), times_started at 628.
TEST_F(Settings, RecordFieldsSitAtTheirOffsets) {
  config cfg{};
  cfg.stars = 1; cfg.check = 0xA1B2C3D4; cfg.rejump = 3; cfg.fullscreen = -1;
  cfg.floor_shrink = 5; cfg.floor_size = 6; cfg.start_speed = 7; cfg.speed_increase = 8;
  cfg.gravity = 9; cfg.music_volume = 10; cfg.sound_volume = 11; cfg.replay_sort = 12;
  cfg.date_text_1[0] = 'a'; cfg.date_text_2[0] = 'b'; cfg.web_address[255] = 'w';
  cfg.com_file_name[0] = 'c'; cfg.com_file_size = 0x01020304; cfg.last_profile[31] = 'p';
  cfg.times_started = 99;
  uint8_t bytes[CONFIG_SIZE];
  config_encode(cfg, bytes);
  using le_bytes::get_i32;
  EXPECT_EQ(get_i32(bytes + 0), 1);
  EXPECT_EQ(le_bytes::get_u32(bytes + 4), 0xA1B2C3D4u);
  EXPECT_EQ(get_i32(bytes + 8), 3);
  EXPECT_EQ(get_i32(bytes + 12), -1);
  // Offsets 16, 20, … 44 hold floor_shrink through replay_sort, set above to 5 through 12 in
  // order.
  for (int offset = 16, want = 5; offset <= 44; offset += 4, want++) EXPECT_EQ(get_i32(bytes + offset), want);
  EXPECT_EQ(bytes[48], 'a');
  EXPECT_EQ(bytes[64], 'b');
  EXPECT_EQ(bytes[80 + 255], 'w');
  EXPECT_EQ(bytes[336], 'c');
  EXPECT_EQ(get_i32(bytes + 592), 0x01020304);
  EXPECT_EQ(bytes[596 + 31], 'p');
  EXPECT_EQ(get_i32(bytes + 628), 99);

  // memcmp over the whole array shows that decoding keeps even the byte at web_address[255], past
  // the terminator.
  config back{};
  config_decode(back, bytes);
  EXPECT_EQ(std::memcmp(&back.web_address, &cfg.web_address, sizeof cfg.web_address), 0);
  EXPECT_EQ(back.times_started, 99);
  EXPECT_EQ(back.check, 0xA1B2C3D4u);
}

// The check of two fixed records, computed once. Every stored skyhop.cfg depends on the value
// staying exactly as it is: a changed constant would reset every player's settings.
TEST_F(Settings, CheckOfFixedRecordsNeverChanges) {
  config cfg;
  config_defaults(cfg);
  cfg.com_file_size = 4096;
  EXPECT_EQ(config_check(cfg), 0x2d0f3055u) << "the defaults";
  cfg.stars = 2, cfg.rejump = 0, cfg.fullscreen = -1, cfg.floor_shrink = 3, cfg.floor_size = 4;
  cfg.start_speed = 0, cfg.speed_increase = 2, cfg.gravity = 2, cfg.music_volume = 7;
  cfg.sound_volume = 255, cfg.com_file_size = -9;
  // A text with bytes above 0x7f, so the check is shown to cover high bytes of the text fields as
  // well.
  std::snprintf(cfg.date_text_2, sizeof cfg.date_text_2, "%s", "\xe9t\xe9");
  cfg.web_address[255] = 'w';
  EXPECT_EQ(config_check(cfg), 0x581970e3u) << "every covered field changed";
}

// Every byte of the record, flipped on its own: the check must notice exactly the bytes it
// guards. check, replay_sort, last_profile and times_started stay free for the game to change.
TEST_F(Settings, CheckGuardsEveryByteButTheFreeFields) {
  // Bytes 4–7 are the check itself, 44–47 replay_sort, and 596 onward last_profile and
  // times_started.
  auto free_byte = [](int offset) {
    return (offset >= 4 && offset < 8) || (offset >= 44 && offset < 48) || offset >= 596;
  };
  config cfg;
  config_defaults(cfg);
  uint8_t bytes[CONFIG_SIZE];
  config_encode(cfg, bytes);
  const uint32_t base = config_check(cfg);
  // Flipping the lowest and the highest bit shows both ends of each byte are covered.
  for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
    for (int offset = 0; offset < CONFIG_SIZE; offset++) {
      uint8_t edited[CONFIG_SIZE];
      std::memcpy(edited, bytes, sizeof bytes);
      edited[offset] ^= flip;
      // Zero-initialised so that only the decoded bytes decide the check.
      config changed{};
      config_decode(changed, edited);
      EXPECT_EQ(config_check(changed) != base, !free_byte(offset))
          << "offset " << offset << " flip " << int(flip);
    }
  }
}

TEST_F(Settings, SaveAndLoadKeepEverything) {
  save_sample();
  std::vector<uint8_t> content = unpack(CONFIG_FILE);
  ASSERT_EQ(int(content.size()), FILE_BYTES);  // record and fifteen tables, nothing else
  // The save leaves no temporary beside the file.
  EXPECT_TRUE(temp_files_of(CONFIG_FILE).empty());
  // Stored compressed: the library's packed-file mark, not its plain one (and unpack above read
  // it back with no password set).
  EXPECT_EQ(slurp(CONFIG_FILE).substr(0, 4), "slh!");

  config_defaults(current_config);
  replay_browser_sort = 1;
  // New tables, so a row that comes back after the load proves it was read from the file.
  hiscore_tables_free(hiscore_tables);
  ASSERT_TRUE(hiscore_tables_create(hiscore_tables));
  config_file_load();
  EXPECT_EQ(current_config.stars, 2);
  EXPECT_EQ(current_config.fullscreen, 1);
  EXPECT_EQ(current_config.rejump, 0);
  EXPECT_EQ(current_config.music_volume, 75);
  EXPECT_EQ(current_config.sound_volume, 200);
  EXPECT_EQ(current_config.start_speed, 7);
  EXPECT_EQ(current_config.times_started, 41);
  EXPECT_STREQ(current_config.last_profile, "Ola");
  EXPECT_EQ(current_config.replay_sort, 3);
  EXPECT_EQ(replay_browser_sort, 3);
  EXPECT_EQ(hiscore_tables[0]->rows[0].score, 1234u);
  EXPECT_STREQ(hiscore_tables[0]->rows[0].name, "Ola");
  EXPECT_EQ(hiscore_tables[14]->rows[0].score, 7u);
  // Rows never inserted keep the default "Hopster" name through the save and the load.
  EXPECT_STREQ(hiscore_tables[5]->rows[4].name, "Hopster");
}

// One changed byte of the stored record, and whether the record survives it.
struct RecordEdit {
  const char *what;
  int offset;
  bool kept;
};

// Gives each parameterised case a readable name in failure messages.
void PrintTo(const RecordEdit &edit, std::ostream *os) { *os << edit.what << " at " << edit.offset; }

class SettingsEdit : public Settings, public ::testing::WithParamInterface<RecordEdit> {};

TEST_P(SettingsEdit, CoveredFieldsResetTheWholeRecord) {
  save_sample();
  std::vector<uint8_t> content = unpack(CONFIG_FILE);
  ASSERT_EQ(int(content.size()), FILE_BYTES);
  content[GetParam().offset] ^= 0x01;
  pack(CONFIG_FILE, content);

  config_defaults(current_config);
  config_file_load();
  if (GetParam().kept) {
    EXPECT_EQ(current_config.music_volume, 75);
    // Flipping bit 0 of byte 596 turns the 'O' of "Ola" (0x4F) into 'N' (0x4E), and the record is
    // still kept.
    EXPECT_STREQ(current_config.last_profile, GetParam().offset >= 596 && GetParam().offset < 628 ? "Nla" : "Ola");
  } else {
    // Defaults as a whole, the fields the check does not cover included.
    EXPECT_EQ(current_config.music_volume, 150);
    EXPECT_EQ(current_config.stars, 0);
    EXPECT_STREQ(current_config.last_profile, "guest");
    EXPECT_EQ(current_config.times_started, 0);
    EXPECT_EQ(replay_browser_sort, 1);
  }
  // The tables are checked on their own and stay.
  EXPECT_EQ(hiscore_tables[0]->rows[0].score, 1234u);
}

// Only the fields outside the check keep the record; offset 335 is web_address's last byte (80 +
// 255), after its terminator, and is still guarded.
INSTANTIATE_TEST_SUITE_P(
    Bytes, SettingsEdit,
    ::testing::Values(RecordEdit{"stars", 0, false}, RecordEdit{"check", 4, false},
                      RecordEdit{"rejump", 8, false}, RecordEdit{"fullscreen", 12, false},
                      RecordEdit{"floor_shrink", 16, false}, RecordEdit{"gravity", 32, false},
                      RecordEdit{"sound_volume", 40, false}, RecordEdit{"date_text_1", 50, false},
                      RecordEdit{"date_text_2", 79, false}, RecordEdit{"web_address", 90, false},
                      RecordEdit{"web_address_after_terminator", 335, false},
                      RecordEdit{"com_file_name", 400, false},
                      RecordEdit{"com_file_size", 592, false},
                      RecordEdit{"replay_sort", 44, true}, RecordEdit{"last_profile", 596, true},
                      RecordEdit{"times_started", 628, true}),
    [](const auto &info) { return std::string(info.param.what); });

// times_started lies outside the check, so an edited count of 1000 loads unchanged, and stars
// staying 2 shows the record was kept.
TEST_F(Settings, EditedTimesStartedIsTakenAsIs) {
  save_sample();
  std::vector<uint8_t> content = unpack(CONFIG_FILE);
  le_bytes::put_i32(content.data() + 628, 1000);
  pack(CONFIG_FILE, content);
  config_file_load();
  EXPECT_EQ(current_config.times_started, 1000);
  EXPECT_EQ(current_config.stars, 2);
}

// A damaged table falls back to "BMR" rows with score 0; the other tables and the record are
// untouched.
TEST_F(Settings, DamagedRowResetsOnlyItsTable) {
  save_sample();
  std::vector<uint8_t> content = unpack(CONFIG_FILE);
  // Table 0, row 0: its score.
  content[CONFIG_SIZE + 32] ^= 0x10;
  // Table 14, row 0: a name byte after the terminator, which carries no meaning.
  content[CONFIG_SIZE + 14 * 200 + 20] = 'z';
  // Byte 20 of table 14 lies after the terminator of "ABC"; unlike web_address in the record, a
  // table's bytes past the terminator are not guarded, so row 0 keeps its score of 7.
  pack(CONFIG_FILE, content);
  config_file_load();
  for (const hiscore_entry &row : hiscore_tables[0]->rows) {
    EXPECT_STREQ(row.name, "BMR");
    EXPECT_EQ(row.score, 0u);
  }
  EXPECT_EQ(hiscore_tables[14]->rows[0].score, 7u);
  EXPECT_STREQ(hiscore_tables[1]->rows[0].name, "Hopster");
  EXPECT_EQ(current_config.stars, 2);
}

TEST_F(Settings, TruncatedFileCountsAsFailing) {
  save_sample();
  std::vector<uint8_t> content = unpack(CONFIG_FILE);
  // Cut inside the record: defaults, and every table unread.
  pack(CONFIG_FILE, std::vector<uint8_t>(content.begin(), content.begin() + 600));
  config_file_load();
  EXPECT_STREQ(current_config.last_profile, "guest");
  EXPECT_EQ(current_config.stars, 0);
  EXPECT_STREQ(hiscore_tables[0]->rows[0].name, "BMR");

  // Cut inside table 2: the record and tables 0-1 stand, the rest fail.
  hiscore_tables_free(hiscore_tables);
  ASSERT_TRUE(hiscore_tables_create(hiscore_tables));
  // CONFIG_SIZE + 450 holds tables 0 (bytes 0–199) and 1 (200–399) whole and cuts table 2 after 50
  // bytes; tables 2 to 14 then fall back to "BMR" rows.
  pack(CONFIG_FILE, std::vector<uint8_t>(content.begin(), content.begin() + CONFIG_SIZE + 450));
  config_file_load();
  EXPECT_EQ(current_config.stars, 2);
  EXPECT_EQ(hiscore_tables[0]->rows[0].score, 1234u);
  EXPECT_STREQ(hiscore_tables[1]->rows[0].name, "Hopster");
  EXPECT_STREQ(hiscore_tables[2]->rows[0].name, "BMR");
  EXPECT_STREQ(hiscore_tables[14]->rows[0].name, "BMR");
}

TEST_F(Settings, MissingFileLogsAndUsesDefaults) {
  fs::remove("log.txt");
  current_config.stars = 2;
  config_file_load();
  EXPECT_EQ(current_config.stars, 0);
  // The log holds exactly the failure line and the reset line.
  EXPECT_EQ(slurp("log.txt"), " *** failed\nResetting to default config\n");
  EXPECT_STREQ(hiscore_tables[3]->rows[0].name, "Hopster");

  // A plain (unpacked) file does not open as a packfile either.
  spit(CONFIG_FILE, std::string(4000, 'x'));
  current_config.stars = 2;
  config_file_load();
  EXPECT_EQ(current_config.stars, 0);
}

TEST_F(Settings, UnwritableFileKeepsTheOldOne) {
  save_sample();
  std::string before = slurp(CONFIG_FILE);
  current_config.stars = 1;
  // No temporary can be made (nor the log written): the save says so and the file stays.
  EXPECT_TRUE(with_no_free_descriptor([] { return !config_file_write(); }));
  EXPECT_EQ(slurp(CONFIG_FILE), before);
  EXPECT_TRUE(temp_files_of(CONFIG_FILE).empty());
}

TEST_F(Settings, WriteFailingMidwayKeepsTheOldFile) {
  save_sample();
  std::string before = slurp(CONFIG_FILE);
  ASSERT_GT(before.size(), 200u);
  current_config.stars = 1;
  hiscore_insert(*hiscore_tables[0], 99999, "New");
  // A 100-byte limit is below the file's size (over 200 bytes checked above), so the write fails
  // partway.
  bool saved = with_file_size_limit(100, [] { return config_file_write(); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(slurp(CONFIG_FILE), before);
  EXPECT_TRUE(temp_files_of(CONFIG_FILE).empty());

  // With room to write, the same save goes through.
  EXPECT_TRUE(with_file_size_limit(1 << 20, [] { return config_file_write(); }));
  EXPECT_NE(slurp(CONFIG_FILE), before);
}

}  // namespace
