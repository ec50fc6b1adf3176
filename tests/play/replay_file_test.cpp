// The .skr file: byte layout, the integrity value, refusals, the browser's quick look.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "replay/replay.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

// A fresh, uniquely named folder for one test, removed with everything in it at the end. path ends
// in a slash because save_replay takes a folder prefix and a file name separately.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "skyhop-replay-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path = tmpl + "/";
  }
  ~TempDir() {
    std::error_code ec;
    // The error code form is used so that a failed cleanup cannot throw from the destructor.
    fs::remove_all(path, ec);
  }
  std::string path;
};

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string &path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

// Builds a little-endian 32-bit value from four bytes. For example, d2 04 00 00 gives 0x4d2, which
// is 1234.
int32_t i32_at(const std::vector<uint8_t> &b, std::size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

float f32_at(const std::vector<uint8_t> &b, std::size_t at) {
  // The four bytes are copied into a float bit for bit, with no numeric conversion.
  uint32_t bits = uint32_t(i32_at(b, at));
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// A replay with a distinct value in every field, entries included.
replay_ptr sample_replay(int32_t entries = 5) {
  // Only name[20] and sample_count are set in the fields below, so each check can tell one field
  // from another.
  replay_ptr r(replay_create(entries));
  std::strcpy(r->name, "Ala");
  r->name[20] = 'x';  // bytes after the terminator are stored too
  std::strcpy(r->date, " 1 Jan 2020");
  r->score = 1234, r->floor = 101, r->combo = 17, r->no_combo_floor = 12, r->lost_combo = 9;
  for (int i = 0; i < 5; i++) r->ccc[i] = 10 + i, r->js[i] = 20 + i;
  r->floor_shrink = 1, r->floor_size = 2, r->start_speed = 3, r->speed_increase = 1, r->gravity = 2;
  r->rejump = 1, r->seed = 31000;
  // Markup characters and quotes must come through the file unchanged.
  std::strcpy(r->comment, "nice <game> & \"more\"");
  r->sample_count = 3;
  for (int i = 0; i < REPLAY_SAMPLES; i++) {
    r->clk[i] = 50.25f + float(i), r->qpc[i] = 49.5f - float(i), r->tme[i] = 52.5f;
    r->dns[i] = 48.75f, r->flr[i] = float(i * 3);
  }
  // Each entry is a flag byte and a repeat count. The last entry gets flag 0x80 and the others i &
  // 0x13. The checksum is taken last so that it covers all the values set above.
  for (int32_t i = 0; i < entries; i++) r->entries[i] = {uint8_t(i == entries - 1 ? 0x80 : i & 0x13), 100 * i + 7};
  r->checksum = replay_checksum(*r);
  return r;
}

TEST(ReplayFile, LayoutIsFieldByFieldLittleEndian) {
  replay_ptr r = sample_replay(3);
  const auto b = replay_to_bytes(*r);
  // The header is 2212 bytes and each entry adds 5 bytes, 4 for the count and 1 for the flags.
  // Three entries add 15.
  ASSERT_EQ(b.size(), 2212u + 15u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "SKR140");
  EXPECT_EQ(i32_at(b, 6), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[10])), "Ala");
  // The name field starts at 10, so name[20] is byte 30. Bytes after the terminator are written as
  // they are.
  EXPECT_EQ(b[30], 'x');
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[42])), " 1 Jan 2020");
  // The score and the other totals start at 74, ccc at 94, js at 114 and the settings at 134. The
  // seed is at 158 and sample_count at 208. The comment text starts at 162 and the checksum is at
  // 204.
  const std::vector<std::pair<std::size_t, int32_t>> ints = {
      {74, 1234}, {78, 101}, {82, 17}, {86, 12}, {90, 9}, {94, 10}, {110, 14}, {114, 20}, {130, 24},
      {134, 1},   {138, 2},  {142, 3}, {146, 1}, {150, 2}, {154, 1}, {158, 31000}, {208, 3}};
  for (auto [at, v] : ints) EXPECT_EQ(i32_at(b, at), v) << "offset " << at;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[162])), "nice <game> & \"more\"");
  EXPECT_EQ(uint32_t(i32_at(b, 204)), replay_checksum(*r));
  // Sample group i at 212 + 20 i: clk, qpc, tme, dns, flr.
  EXPECT_EQ(f32_at(b, 212 + 20 * 2 + 0), 52.25f);
  EXPECT_EQ(f32_at(b, 212 + 20 * 2 + 4), 47.5f);
  EXPECT_EQ(f32_at(b, 212 + 20 * 2 + 8), 52.5f);
  EXPECT_EQ(f32_at(b, 212 + 20 * 2 + 12), 48.75f);
  // Group 99's flr is 99 * 3. The last group ends exactly at 2212, where the entries begin.
  EXPECT_EQ(f32_at(b, 212 + 20 * 99 + 16), 297.0f);
  // Entries: repeat, then flags.
  EXPECT_EQ(i32_at(b, 2212), 7);
  EXPECT_EQ(b[2216], 0);
  // Entry 1 starts at 2212 + 5. Its repeat is 100 * 1 + 7, and its flag is 1 & 0x13, which is 1.
  EXPECT_EQ(i32_at(b, 2217), 107);
  EXPECT_EQ(b[2221], 1);
  // The flag of entry 2, the last of three, ends the file at byte 2226.
  EXPECT_EQ(b[2226], 0x80);
}

TEST(ReplayFile, SaveAndLoadRoundTrip) {
  TempDir dir;
  replay_ptr r = sample_replay(40);
  ASSERT_EQ(save_replay(dir.path, "a.skr", *r, 40, false), 0);
  const auto saved = read_bytes(dir.path + "a.skr");
  replay_ptr loaded(load_replay(dir.path + "a.skr"));
  ASSERT_TRUE(loaded);
  // Loading clears the checksum field, so it is put back before the bytes are compared.
  EXPECT_EQ(loaded->checksum, 0u) << "a loaded record keeps its checksum field at 0";
  loaded->checksum = r->checksum;
  EXPECT_EQ(replay_to_bytes(*loaded), saved);
  // The save leaves exactly one file in the folder.
  EXPECT_EQ(fs::directory_iterator(dir.path)->path().filename(), "a.skr") << "no temporary file is left";
}

TEST(ReplayFile, GameWithoutInputChangesIsHeaderPlusTwoEntries) {
  TempDir dir;
  replay_ptr r(replay_create(REPLAY_CAPACITY));
  int32_t index = 0;
  // 500 steps with the same input, then a final step. Saving index + 2 entries gives a file two
  // entries long, so the unchanged steps are counted in a single entry rather than stored one by
  // one.
  for (int t = 0; t < 500; t++) replay_record_step(*r, index, 0, true);
  replay_record_step(*r, index, 0, false);
  ASSERT_EQ(save_replay(dir.path, "idle.skr", *r, index + 2, true), 0);
  EXPECT_EQ(fs::file_size(dir.path + "idle.skr"), 2212u + 10u);
}

TEST(ReplayFile, DateFieldKeepsTheFillerAfterTheDate) {
  replay_ptr r(replay_create(1));
  std::tm march{};
  // tm_mon counts from 0 and tm_year from 1900, as in the C library.
  march.tm_mday = 7, march.tm_mon = 2, march.tm_year = 109;
  replay_write_date(*r, march);
  EXPECT_EQ(std::string(r->date, 32), std::string(" 7 Mar 2009\0  SKYHOPPYISGREAT \0\0", 32));
  // Byte 31 keeps what the record held.
  r->date[31] = 'Q';
  march.tm_mday = 17, march.tm_mon = 11, march.tm_year = 126;
  replay_write_date(*r, march);
  EXPECT_EQ(std::string(r->date, 32), std::string("17 Dec 2026\0  SKYHOPPYISGREAT \0Q", 32));
}

// The month comes from the C library's calendar record; a value outside the year never reaches
// past the month names.
TEST(ReplayFile, DateMonthOutsideTheYearReadsAsJanuary) {
  struct case_t {
    int month;
    const char *date;
  };
  // Any month outside 0 to 11, including the int extremes, falls back to the first month name
  // instead of reading outside the name table.
  const case_t cases[] = {{INT_MIN, " 5 Jan 2020"}, {-1, " 5 Jan 2020"}, {0, " 5 Jan 2020"},
                          {11, " 5 Dec 2020"},     {12, " 5 Jan 2020"}, {INT_MAX, " 5 Jan 2020"}};
  for (const auto &c : cases) {
    replay_ptr r(replay_create(1));
    std::tm day{};
    day.tm_mday = 5, day.tm_mon = c.month, day.tm_year = 120;
    replay_write_date(*r, day);
    EXPECT_EQ(std::string(r->date, 12), std::string(c.date) + '\0') << c.month;
  }
}

// The date as a video's tag gives it: ISO 8601 from the field the game writes, nothing from a
// field that names no day of the calendar.
TEST(ReplayFile, DateAsIso8601) {
  struct case_t {
    const char *field;
    const char *iso;
  };
  // Only the exact 11-character form is accepted: a two-character day that may start with a space,
  // an English month abbreviation in its exact case, and a four-digit year. The day must exist in
  // that month, with leap days checked, including the century rule. Anything else gives an empty
  // string.
  const case_t cases[] = {
      {"14 Dec 2026", "2026-12-14"}, {" 7 Mar 2009", "2009-03-07"}, {"29 Feb 2024", "2024-02-29"},
      {"31 Jan 0999", "0999-01-31"}, {"29 Feb 2026", ""},           {"29 Feb 1900", ""},
      {"31 Apr 2026", ""},           {" 0 Jan 2026", ""},           {"32 Jan 2026", ""},
      {"14 Dez 2026", ""},           {"14 dec 2026", ""},           {"14 Dec 2026 ", ""},
      {"14 Dec 226", ""},            {"1x Dec 2026", ""},           {"no date", ""},
      {"", ""},
  };
  for (const case_t &c : cases) {
    replay_ptr r(replay_create(1));
    std::memset(r->date, 0, sizeof r->date);
    std::strncpy(r->date, c.field, sizeof r->date - 1);
    EXPECT_EQ(replay_date_iso(*r), c.iso) << '"' << c.field << '"';
  }
  replay_ptr r(replay_create(1));
  std::tm day{};
  day.tm_mday = 4, day.tm_mon = 6, day.tm_year = 127;
  replay_write_date(*r, day);
  EXPECT_EQ(replay_date_iso(*r), "2027-07-04") << "the field as the game writes it, filler and all";
  // With no terminator anywhere in the field, no date is read.
  std::memset(r->date, '7', sizeof r->date);
  EXPECT_EQ(replay_date_iso(*r), "") << "a field with no end";
}

// The integrity value of two fixed records, computed once. Every stored replay depends on the
// formula staying exactly as it is: a changed weight or starting value refuses them all.
TEST(ReplayFile, ChecksumOfFixedRecordsNeverChanges) {
  // Both expected values are fixed constants. Any change to the checksum formula fails this test.
  replay_ptr fresh(replay_create(0));
  EXPECT_EQ(replay_checksum(*fresh), 0x0d4a2b3au) << "a new record";
  EXPECT_EQ(replay_checksum(*sample_replay(12)), 0x0c2fbc1du) << "every field set";
}

TEST(ReplayFile, SavingWithoutDateKeepsTheDateOfTheFileItReplaces) {
  TempDir dir;
  replay_ptr first = sample_replay();
  std::strcpy(first->date, "12 Feb 2011");
  // The first save writes the date that the later save must keep.
  ASSERT_EQ(save_replay(dir.path, "r.skr", *first, first->entry_count, false), 0);

  replay_ptr second = sample_replay();
  // The second record's date is all 'z'. After saving over the first file, only the first 12
  // bytes, the date and its terminator, come from the file being replaced.
  std::memset(second->date, 'z', sizeof second->date);
  ASSERT_EQ(save_replay(dir.path, "r.skr", *second, second->entry_count, false), 0);
  replay_ptr loaded(load_replay(dir.path + "r.skr"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::string(loaded->date, 12), std::string("12 Feb 2011\0", 12));
  EXPECT_EQ(loaded->date[12], 'z') << "the rest of the field keeps the record's bytes";

  // No file to take it from: the record's own date text stays.
  replay_ptr third = sample_replay();
  ASSERT_EQ(save_replay(dir.path, "new.skr", *third, third->entry_count, false), 0);
  // With no earlier file at that name, the record's own date text is written.
  EXPECT_STREQ(replay_ptr(load_replay(dir.path + "new.skr"))->date, " 1 Jan 2020");
}

TEST(ReplayFile, SaveFailsWhereItCannotWrite) {
  replay_ptr r = sample_replay();
  EXPECT_EQ(save_replay("/nonexistent-folder/", "a.skr", *r, r->entry_count, true), -1);
  TempDir dir;
  // Asking for more entries than were allocated fails before anything is written.
  EXPECT_EQ(save_replay(dir.path, "a.skr", *r, r->entries_allocated + 1, true), -1)
      << "more entries than the record holds";
}

// Every byte of the file, changed in two ways: only the dns and flr samples may change freely.
TEST(ReplayFile, ChangingAnyCoveredByteRefusesTheFile) {
  replay_ptr r = sample_replay(12);
  std::vector<uint8_t> good = replay_to_bytes(*r);
  replay_ptr check(replay_from_bytes(good.data(), good.size()));
  ASSERT_TRUE(check);
  for (std::size_t at = 0; at < good.size(); at++) {
    // Inside the sample area, bytes 12 to 19 of each 20-byte group are dns and flr, which the
    // checksum leaves out. For example, offset 224 is group 0's dns and may change, while 223 is
    // the last byte of tme and may not.
    const bool free_sample = at >= 212 && at < 2212 && (at - 212) % 20 >= 12;
    // Flipping the lowest and the highest bit of each byte shows that every bit counts, both in
    // the checksum and in the layout checks.
    for (uint8_t change : {uint8_t(0x01), uint8_t(0x80)}) {
      std::vector<uint8_t> bad = good;
      bad[at] ^= change;
      replay_ptr loaded(replay_from_bytes(bad.data(), bad.size()));
      ASSERT_EQ(bool(loaded), free_sample) << "offset " << at << " change " << int(change);
    }
  }
}

TEST(ReplayFile, RefusesFilesThatDoNotFitTheirLayout) {
  TempDir dir;
  const auto good = replay_to_bytes(*sample_replay(4));
  // Each case writes a copy of the good file with one edit and loads it from disk.
  auto with = [&](auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    write_bytes(dir.path + "x.skr", b);
    return replay_ptr(load_replay(dir.path + "x.skr"));
  };
  EXPECT_TRUE(with([](auto &) {}));
  EXPECT_FALSE(with([](auto &b) { b.pop_back(); })) << "short by a byte";
  EXPECT_FALSE(with([](auto &b) { b.push_back(0); })) << "a byte too many";
  // The file size must be exactly the header plus 5 bytes per entry, so a cut, an extra byte or an
  // empty file is refused.
  EXPECT_FALSE(with([](auto &b) { b.resize(100); })) << "cut inside the header";
  EXPECT_FALSE(with([](auto &b) { b.clear(); })) << "empty";
  EXPECT_FALSE(with([](auto &b) { std::memcpy(&b[0], "SKR130", 6); }));
  // Entry counts that are negative or above REPLAY_CAPACITY are refused, with the file cut to the
  // header alone.
  for (int32_t count : {-1, REPLAY_CAPACITY + 1, INT32_MAX, INT32_MIN}) {
    EXPECT_FALSE(with([&](auto &b) {
      std::memcpy(&b[6], &count, 4);
      b.resize(2212);
    })) << count;
  }
  EXPECT_FALSE(load_replay(dir.path + "missing.skr"));
  EXPECT_FALSE(load_replay(dir.path)) << "a folder";
}

TEST(ReplayFile, RefusesSettingsNoGameCanHave) {
  struct case_t {
    int32_t floor_size, start_speed, gravity;
    bool loads;
  };
  // The only refusals come from the settings, because each case gets a fresh checksum. 4, 5 and 2
  // load at the top of their ranges, while one step past them or below 0 is refused.
  const case_t cases[] = {{0, 0, 0, true}, {4, 5, 2, true},  {5, 5, 2, false}, {-1, 5, 1, false},
                          {1, 6, 1, false}, {1, -1, 1, false}, {1, 5, 3, false}, {1, 5, -1, false}};
  for (const auto &c : cases) {
    replay_ptr r = sample_replay();
    r->floor_size = c.floor_size, r->start_speed = c.start_speed, r->gravity = c.gravity;
    r->checksum = replay_checksum(*r);
    const auto b = replay_to_bytes(*r);
    EXPECT_EQ(bool(replay_ptr(replay_from_bytes(b.data(), b.size()))), c.loads)
        << c.floor_size << " " << c.start_speed << " " << c.gravity;
  }
}

TEST(ReplayFile, FileValueLooksAtTheHeaderOnly) {
  TempDir dir;
  replay_ptr r = sample_replay();
  auto good = replay_to_bytes(*r);
  // The first entry is damaged on purpose: reading a value must not check the checksum.
  good[2212] ^= 1;  // a broken checksum does not matter here
  struct case_t {
    const char *what;
    std::vector<uint8_t> bytes;
    int what_value;
    int32_t expected;
  };
  auto magic = [&](const char *m) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[0], m, 6);
    return b;
  };
  std::vector<uint8_t> bad_count = good;
  // The highest byte of the count at 6 to 9 makes the count negative.
  bad_count[9] = 0x80;
  std::vector<uint8_t> short_header(good.begin(), good.begin() + 80);
  // Values 2, 3 and 4 give the score, the combo and the floor, and any other value gives 0. A
  // known older mark gives a negative value of its own, and an unknown mark or a file too short
  // for one gives -1000. A bad entry count gives -1. An 80-byte header still holds the score,
  // which ends at 78, but not the combo at 82, which reads as 0.
  const case_t cases[] = {
      {"score", good, 2, 1234},
      {"combo", good, 3, 17},
      {"floor", good, 4, 101},
      {"anything else", good, 7, 0},
      {"previous version", magic("SKR130"), 2, -1130},
      {"older version", magic("SKR001"), 2, -1001},
      {"unknown version", magic("SKR999"), 2, -1000},
      {"not a replay", magic("PNG\r\n\x1a"), 2, -1000},
      {"three bytes", {'S', 'K', 'R'}, 2, -1000},
      {"entry count no record can have", bad_count, 2, -1},
      {"header cut after the score", short_header, 2, 1234},
      {"header cut before the combo", short_header, 3, 0},
  };
  for (const auto &c : cases) {
    write_bytes(dir.path + "v.skr", c.bytes);
    EXPECT_EQ(replay_file_value(dir.path + "v.skr", c.what_value), c.expected) << c.what;
  }
  // A file that does not exist, or a folder, gives 0, not an error value.
  EXPECT_EQ(replay_file_value(dir.path + "missing.skr", 2), 0);
  EXPECT_EQ(replay_file_value(dir.path, 2), 0) << "a folder cannot be opened as a file";
  // The previous version's file does not load.
  write_bytes(dir.path + "old.skr", magic("SKR130"));
  EXPECT_FALSE(load_replay(dir.path + "old.skr"));
}

}  // namespace
