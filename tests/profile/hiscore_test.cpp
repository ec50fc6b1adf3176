/*
 * These tests cover the high-score tables of five rows each. hiscore_qualify gives the place a
 * value would take, where 0 means no place. hiscore_insert writes into one row, and a separate
 * hiscore_sort then puts the rows in order, so callers must sort after inserting. Each row has a
 * check value that its 40-byte encoding stores and that decoding verifies. The GameOverStep
 * fixture builds the full set of tables in a private folder, then the tests compute places across
 * all of them and enter a player's results only when the game is eligible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "profile/hiscore.h"
#include "base/le_bytes.h"
#include "support/work_dir.h"

namespace {

// A table holding the given scores top to bottom, names "r0".."r4".
hiscore_table table_of(std::vector<uint32_t> scores) {
  hiscore_table t{};
  for (int i = 0; i < HISCORE_ROWS; i++) {
    std::snprintf(t.rows[i].name, HISCORE_NAME_SIZE, "r%d", i);
    // scores must hold at least HISCORE_ROWS values, because it is indexed without a bounds check.
    t.rows[i].score = scores[i];
  }
  return t;
}

std::vector<std::string> names(const hiscore_table &t) {
  std::vector<std::string> out;
  for (const hiscore_entry &row : t.rows) out.push_back(row.name);
  return out;
}

std::vector<uint32_t> scores(const hiscore_table &t) {
  std::vector<uint32_t> out;
  for (const hiscore_entry &row : t.rows) out.push_back(row.score);
  return out;
}

// The strings are compared exactly, trailing blanks included. From table 5 on, the short label is
// the heading itself.
TEST(Hiscore, HeadingsAndLabelsKeepTheirBlanks) {
  EXPECT_STREQ(HISCORE_HEADINGS[1], "Naj. Comba ");
  EXPECT_STREQ(HISCORE_HEADINGS[7], "Poziom zegara   3");
  EXPECT_STREQ(HISCORE_HEADINGS[13], "Poczwornych skokow     ");
  EXPECT_STREQ(HISCORE_HEADINGS[14], "Pieciokrotnych skokow  ");
  EXPECT_STREQ(HISCORE_SHORT_LABELS[0], "Wynik");
  EXPECT_STREQ(HISCORE_SHORT_LABELS[2], "Pozio");
  EXPECT_STREQ(HISCORE_SHORT_LABELS[4], "Naj Pozio, No Combos");
  EXPECT_STREQ(HISCORE_SHORT_LABELS[10], "Pojedynczych skokow ");
  for (int i = 5; i < HISCORE_TABLE_COUNT; i++)
    EXPECT_STREQ(HISCORE_SHORT_LABELS[i], HISCORE_HEADINGS[i]);
}

struct QualifyCase {
  uint32_t value;
  int place;
};

// A value must be strictly greater than a row's score to take that row's place. For example, 250
// beats 200 but not 300, so it takes place 4. 500 only ties the top, so it goes to place 2.
TEST(Hiscore, QualifyPlaces) {
  hiscore_table t = table_of({500, 400, 300, 200, 100});
  const QualifyCase cases[] = {
      {0, 0},    // zero never enters
      {100, 0},  // a tie with the lowest does not enter
      {101, 5},  {250, 4}, {400, 3},
      {500, 2},  // a tie with the top goes below it
      {501, 1},  {0xFFFFFFFFu, 1},  // compared unsigned
  };
  for (const QualifyCase &c : cases)
    EXPECT_EQ(hiscore_qualify(t, c.value), c.place) << "value " << c.value;

  // In a table of zeros any positive value takes first place, but zero still never enters.
  hiscore_table empty = table_of({0, 0, 0, 0, 0});
  EXPECT_EQ(hiscore_qualify(empty, 1), 1);
  EXPECT_EQ(hiscore_qualify(empty, 0), 0);
}

// The tie goes in below the existing 500 only after the sort. qualify, insert and sort agree on
// that.
TEST(Hiscore, InsertTieWithTopLandsSecond) {
  hiscore_table t = table_of({500, 400, 300, 200, 100});
  ASSERT_EQ(hiscore_qualify(t, 500), 2);
  hiscore_insert(t, 500, "NEW");
  hiscore_sort(t);
  EXPECT_EQ(scores(t), (std::vector<uint32_t>{500, 500, 400, 300, 200}));
  EXPECT_EQ(names(t), (std::vector<std::string>{"r0", "NEW", "r1", "r2", "r3"}));
}

TEST(Hiscore, InsertOnePointAboveLowestLandsFifth) {
  hiscore_table t = table_of({500, 400, 300, 200, 100});
  ASSERT_EQ(hiscore_qualify(t, 101), 5);
  hiscore_insert(t, 101, "NEW");
  hiscore_sort(t);
  EXPECT_EQ(scores(t), (std::vector<uint32_t>{500, 400, 300, 200, 101}));
  EXPECT_EQ(t.rows[4].name, std::string("NEW"));
}

// Insert overwrites the topmost of the rows that share the lowest score and does not reorder, so
// "A" sits in row 0 until a sort. The sort is stable, so the earlier of two equal scores stays
// above the later one.
TEST(Hiscore, InsertReplacesTopmostOfEqualLowestAndSortIsStable) {
  hiscore_table t = table_of({0, 0, 0, 0, 0});
  hiscore_insert(t, 50, "A");
  EXPECT_EQ(names(t), (std::vector<std::string>{"A", "r1", "r2", "r3", "r4"}));
  hiscore_insert(t, 70, "B");  // replaces r1, the topmost zero
  hiscore_sort(t);
  EXPECT_EQ(names(t), (std::vector<std::string>{"B", "A", "r2", "r3", "r4"}));
  hiscore_insert(t, 50, "C");
  hiscore_sort(t);
  // Equal scores keep their order: the earlier 50 stays above the new one.
  EXPECT_EQ(names(t), (std::vector<std::string>{"B", "A", "C", "r3", "r4"}));
}

// When every lowest row holds 10000000, the insert changes nothing. Once row 2 holds 9999999, it
// becomes the replaced row even though it is not the last row.
TEST(Hiscore, RowsAtTheBoundAreNeverReplaced) {
  hiscore_table t = table_of({20000000, 10000000, 10000000, 10000000, 10000000});
  hiscore_insert(t, 30000000, "X");
  EXPECT_EQ(scores(t), (std::vector<uint32_t>{20000000, 10000000, 10000000, 10000000, 10000000}));
  hiscore_table u = table_of({20000000, 10000000, 9999999, 10000000, 10000000});
  hiscore_insert(u, 30000000, "X");
  EXPECT_STREQ(u.rows[2].name, "X");
}

// The name field holds 32 bytes, so at most 31 characters are kept and a terminator still fits.
TEST(Hiscore, InsertedNameIsCutToItsField) {
  hiscore_table t = table_of({0, 0, 0, 0, 0});
  std::string long_name(40, 'n');
  hiscore_insert(t, 5, long_name.c_str());
  EXPECT_EQ(std::string(t.rows[0].name), long_name.substr(0, 31));
}

// The check starts from the score and folds in the name bytes as signed chars, stopping at the
// terminator. Here 0xE9 counts as -23, so a zero score gives uint32_t(-23). Swapping two bytes
// changes the result, so byte order matters.
TEST(Hiscore, CheckTakesNameBytesAsSignedUpToTheTerminator) {
  hiscore_entry row{};
  row.score = 1234;
  EXPECT_EQ(hiscore_check(row), 1234u);  // an empty name leaves the score
  row.score = 0;
  row.name[0] = char(0xE9);
  EXPECT_EQ(hiscore_check(row), uint32_t(-23));  // 0xE9 counts as 233 - 256
  hiscore_entry same = row;
  same.name[5] = 'q';  // after the terminator
  EXPECT_EQ(hiscore_check(same), hiscore_check(row));
  hiscore_entry other = row;
  other.name[0] = 'a';
  other.name[1] = 'b';
  hiscore_entry swapped = other;
  std::swap(swapped.name[0], swapped.name[1]);
  EXPECT_NE(hiscore_check(other), hiscore_check(swapped));
}

// A row is laid out as a 32-byte name, then the score as a little-endian u32 at 32, then the check
// at 36.
TEST(Hiscore, RowCodecLayoutAndDamage) {
  hiscore_entry row{};
  std::snprintf(row.name, sizeof row.name, "Ola");
  row.score = 0x01020304;
  uint8_t bytes[HISCORE_ROW_BYTES];
  hiscore_encode_row(row, bytes);
  EXPECT_EQ(std::memcmp(bytes, "Ola\0", 4), 0);
  EXPECT_EQ(le_bytes::get_u32(bytes + 32), 0x01020304u);
  EXPECT_EQ(le_bytes::get_u32(bytes + 36), hiscore_check(row));

  hiscore_entry back{};
  EXPECT_TRUE(hiscore_decode_row(back, bytes));
  EXPECT_STREQ(back.name, "Ola");

  uint8_t edited[HISCORE_ROW_BYTES];
  // Flipping a bit anywhere in the name up to its terminator, or in the score or check, makes
  // decoding fail. A flip past the terminator, at offset 10 here, is accepted.
  struct Edit { int offset; bool ok; } edits[] = {
      {0, false}, {2, false}, {10, true} /* after the terminator */, {32, false}, {35, false},
      {36, false}, {39, false}};
  for (const Edit &e : edits) {
    std::memcpy(edited, bytes, sizeof bytes);
    edited[e.offset] ^= 0x40;
    EXPECT_EQ(hiscore_decode_row(back, edited), e.ok) << "offset " << e.offset;
  }
  // A name that fills its field without a terminator is not accepted.
  std::memcpy(edited, bytes, sizeof bytes);
  // Even with the check recomputed to match, a name filling all 32 bytes with no terminator is
  // refused. So decoding requires the terminator as well as a matching check.
  std::memset(edited, 'x', 32);
  hiscore_entry raw{};
  std::memcpy(raw.name, edited, 32);
  le_bytes::put_u32(edited + 36, hiscore_check(raw));
  EXPECT_FALSE(hiscore_decode_row(back, edited));
}

// Creating the tables logs, so these run in a private folder.
class GameOverStep : public InWorkDir {
 protected:
  // The tables are created after moving into the work folder, so "log.txt" lands there. They are
  // freed in TearDown before the folder is left.
  void SetUp() override {
    InWorkDir::SetUp();
    ASSERT_TRUE(hiscore_tables_create(tables));
  }
  void TearDown() override {
    hiscore_tables_free(tables);
    InWorkDir::TearDown();
  }
  hiscore_table_set tables;
};

TEST_F(GameOverStep, CreatedTablesAreTitledAndResetToHopster) {
  EXPECT_EQ(slurp("log.txt"), "Creating hiscore tables\n");
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    EXPECT_STREQ(tables[i]->title, HISCORE_HEADINGS[i]);
    for (const hiscore_entry &row : tables[i]->rows) {
      EXPECT_STREQ(row.name, "Hopster");
      EXPECT_EQ(row.score, 0u);
    }
  }
  hiscore_tables_free(tables);
  // Freeing sets the table pointers to null, which is what this checks after freeing inside the
  // test.
  EXPECT_EQ(tables[0], nullptr);
}

// Any non-zero place logs the qualified line, and place 0 logs the other one. Both lines start
// with a space.
TEST_F(GameOverStep, QualificationLogLines) {
  hiscore_log_qualification(3);
  hiscore_log_qualification(0);
  EXPECT_EQ(slurp("log.txt"),
            "Creating hiscore tables\n player qualified for highscore\n"
            " player did not qualify for highscore\n");
}

TEST_F(GameOverStep, PlacesTotalAndEntry) {
  *tables[0] = table_of({500, 400, 300, 200, 100});
  *tables[2] = table_of({90, 80, 70, 60, 50});
  hiscore_values values{};
  values[0] = 450;  // place 2
  values[2] = 50;   // ties the lowest: no place
  values[9] = 3;    // an empty table: place 1
  hiscore_places places{};
  EXPECT_EQ(hiscore_compute_places(tables, values, true, places), 3);
  EXPECT_EQ(places[0], 2);
  EXPECT_EQ(places[2], 0);
  EXPECT_EQ(places[9], 1);

  // The name goes only into tables that got a place. Table 9 gets it in the first row, and its
  // other rows keep the "Hopster" that creation filled in.
  hiscore_enter_results(tables, values, places, true, "Ola");
  EXPECT_EQ(scores(*tables[0]), (std::vector<uint32_t>{500, 450, 400, 300, 200}));
  EXPECT_STREQ(tables[0]->rows[1].name, "Ola");
  EXPECT_EQ(scores(*tables[2]), (std::vector<uint32_t>{90, 80, 70, 60, 50}));
  EXPECT_STREQ(tables[9]->rows[0].name, "Ola");
  EXPECT_STREQ(tables[9]->rows[1].name, "Hopster");
}

// The first argument of hiscore_eligible is whether the game is live, and the second is whether it
// used custom rules. Only a live game with standard rules is eligible. An ineligible game still
// gets its places computed, but the count is 0 and entering results writes nothing.
TEST_F(GameOverStep, IneligibleGamesNeverPlace) {
  hiscore_values values{};
  values.fill(1000);
  hiscore_places places{};
  EXPECT_FALSE(hiscore_eligible(true, true));    // custom rules
  EXPECT_FALSE(hiscore_eligible(false, false));  // a replay being watched
  EXPECT_TRUE(hiscore_eligible(true, false));
  EXPECT_EQ(hiscore_compute_places(tables, values, false, places), 0);
  EXPECT_EQ(places[0], 1);  // the places are still there for the panel
  hiscore_enter_results(tables, values, places, false, "X");
  EXPECT_EQ(tables[0]->rows[0].score, 0u);
  EXPECT_STREQ(tables[0]->rows[0].name, "Hopster");
}

}  // namespace
