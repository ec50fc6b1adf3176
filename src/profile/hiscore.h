// The fifteen high-score tables shared by every profile on the machine: five rows each, kept in
// skyhop.cfg after the settings record, every row guarded by its own check value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

inline constexpr int HISCORE_ROWS = 5;
inline constexpr int HISCORE_TABLE_COUNT = 15;
inline constexpr int HISCORE_NAME_SIZE = 32;
inline constexpr int HISCORE_ROW_BYTES = 40;
inline constexpr int HISCORE_TABLE_BYTES = HISCORE_ROWS * HISCORE_ROW_BYTES;  // 200

// Rows holding this much or more are never pushed out by hiscore_insert.
inline constexpr uint32_t HISCORE_INSERT_BOUND = 10000000;

// Default name of a fresh table, and the name a table gets when its stored rows are damaged.
inline constexpr const char *HISCORE_DEFAULT_NAME = "Hopster";
inline constexpr const char *HISCORE_DAMAGED_NAME = "BMR";

struct hiscore_entry {
  char name[HISCORE_NAME_SIZE];  // zero-terminated; bytes after the terminator carry no meaning
  uint32_t score;                // 0 is an empty row
};

struct hiscore_table {
  char title[HISCORE_NAME_SIZE];
  std::array<hiscore_entry, HISCORE_ROWS> rows;  // descending by score after every insertion
};

// The game library's file, read and written by hiscore.cpp alone: the tables' types stay free of
// the library for the replay check, which reports the values a game would enter.
struct PACKFILE;

using hiscore_table_ptr = std::unique_ptr<hiscore_table>;

// Headings (high-score screen) and short labels (game-over panel, personal-records line), in the
// fixed table order; trailing and inner blanks are part of the texts.
extern const std::array<const char *, HISCORE_TABLE_COUNT> HISCORE_HEADINGS;
extern const std::array<const char *, HISCORE_TABLE_COUNT> HISCORE_SHORT_LABELS;

using hiscore_table_set = std::array<hiscore_table_ptr, HISCORE_TABLE_COUNT>;

// The live tables, created at start-up and released at shutdown.
extern hiscore_table_set hiscore_tables;

// Null if the allocation fails.
hiscore_table_ptr hiscore_create(const char *heading);
void hiscore_free(hiscore_table_ptr &table);
void hiscore_reset(hiscore_table &table, const char *name);

// Check value of one row: the score folded with the name's bytes up to the terminator.
uint32_t hiscore_check(const hiscore_entry &row);

// Row codec, 40 bytes: name, score, check. decode returns false when the check does not match
// or the name has no terminator inside its field.
void hiscore_encode_row(const hiscore_entry &row, uint8_t out[HISCORE_ROW_BYTES]);
bool hiscore_decode_row(hiscore_entry &row, const uint8_t in[HISCORE_ROW_BYTES]);

// Reads all five rows; true only if every row arrived whole and matches its check.
bool hiscore_read(hiscore_table &table, PACKFILE *file);
// False if the packfile reports a short write.
bool hiscore_write(const hiscore_table &table, PACKFILE *file);

// 1-based place the value would take, or 0.
int hiscore_qualify(const hiscore_table &table, uint32_t value);
// Replaces the lowest row (the topmost of equal lowest ones) by (name, value).
void hiscore_insert(hiscore_table &table, uint32_t value, const char *name);
// Descending by score; equal scores keep their order.
void hiscore_sort(hiscore_table &table);

// Start-up: creates the fifteen tables with their headings and resets them to ("Hopster", 0).
// Logs "Creating hiscore tables"; on an allocation failure logs " *** failed", shows
// "Failed reserve memory for highscore table." and returns false, and start-up fails.
bool hiscore_tables_create(hiscore_table_set &tables);
void hiscore_tables_free(hiscore_table_set &tables);

// Reads tables 0 to 14 in order from the open skyhop.cfg; a table that fails its check is
// reset to ("BMR", 0) and reading goes on.
void hiscore_tables_read(hiscore_table_set &tables, PACKFILE *file);
bool hiscore_tables_write(const hiscore_table_set &tables, PACKFILE *file);

// ---- The game-over step, as the game-over screen calls it ----

using hiscore_values = std::array<uint32_t, HISCORE_TABLE_COUNT>;
using hiscore_places = std::array<int, HISCORE_TABLE_COUNT>;

// Places of the game's fifteen values (0 where the value does not enter); the return is their
// sum, or 0 for a game that is not eligible (not live, or custom rules), which counts as not
// qualified whatever its places.
int hiscore_compute_places(const hiscore_table_set &tables, const hiscore_values &values,
                           bool eligible, hiscore_places &places);

// Only live games under the standard rules enter the tables.
inline bool hiscore_eligible(bool live, bool custom_rules) { return live && !custom_rules; }

// For an eligible game, enters the name into every table where the game placed, then re-sorts
// those tables. A game that is not eligible changes nothing.
void hiscore_enter_results(hiscore_table_set &tables, const hiscore_values &values,
                           const hiscore_places &places, bool eligible, const char *name);

// The log line of the qualification: " player qualified for highscore" or
// " player did not qualify for highscore".
void hiscore_log_qualification(int total);
