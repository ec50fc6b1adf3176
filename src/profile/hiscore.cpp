/*
 * Keeps the fifteen high-score tables in memory and moves them to and from a packfile as 40-byte
 * rows, each carrying a check value folded from its score and name. At start-up
 * hiscore_tables_create allocates and resets every table before hiscore_tables_read fills them,
 * resetting any table whose rows fail. At game over hiscore_compute_places finds each value's
 * place and hiscore_enter_results overwrites the lowest row and re-sorts, keeping each table
 * descending, which hiscore_qualify's top-down scan relies on.
 */
#include "profile/hiscore.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "base/platform.h"
#include "base/le_bytes.h"

// Index i is the heading of table i and must match the order of hiscore_values.
const std::array<const char *, HISCORE_TABLE_COUNT> HISCORE_HEADINGS = {
    "Naj. wyniki",
    "Naj. Comba ",
    "Highest Floors",
    "Biggest Lost Combos",
    "Top Floors, No Combos",
    "Poziom zegara   1",
    "Poziom zegara   2",
    "Poziom zegara   3",
    "Poziom zegara   4",
    "Poziom zegara   5",
    "Pojedynczych skokow ",
    "Podwojnych skokow   ",
    "Potrojnych skokow   ",
    "Poczwornych skokow     ",
    "Pieciokrotnych skokow  ",
};

const std::array<const char *, HISCORE_TABLE_COUNT> HISCORE_SHORT_LABELS = {
    "Wynik",
    "Naj. Combo",
    "Pozio",
    "Str. Combo",
    "Naj Pozio, No Combos",
    "Poziom zegara   1",
    "Poziom zegara   2",
    "Poziom zegara   3",
    "Poziom zegara   4",
    "Poziom zegara   5",
    "Pojedynczych skokow ",
    "Podwojnych skokow   ",
    "Potrojnych skokow   ",
    "Poczwornych skokow     ",
    "Pieciokrotnych skokow  ",
};

hiscore_table_set hiscore_tables;

namespace {

// Multiplier of the row check; any odd constant spreads the name bytes well enough.
constexpr uint32_t HISCORE_CHECK_MULTIPLIER = 16777619u;

// Copies text into a fixed field, cut to fit and zero-filled, so stored bytes never leak
// stale memory.
void copy_name(char (&field)[HISCORE_NAME_SIZE], const char *text) {
  // snprintf cuts the text to 31 characters plus terminator; the memset zeroes the rest.
  std::memset(field, 0, sizeof field);
  std::snprintf(field, sizeof field, "%s", text ? text : "");
}

}  // namespace

hiscore_table_ptr hiscore_create(const char *heading) {
  // With nothrow a failed allocation yields a null pointer instead of throwing, which
  // hiscore_tables_create checks.
  hiscore_table_ptr table(new (std::nothrow) hiscore_table{});
  if (table) copy_name(table->title, heading);
  return table;
}

void hiscore_free(hiscore_table_ptr &table) { table.reset(); }

void hiscore_reset(hiscore_table &table, const char *name) {
  for (hiscore_entry &row : table.rows) {
    copy_name(row.name, name);
    row.score = 0;
  }
}

uint32_t hiscore_check(const hiscore_entry &row) {
  uint32_t h = row.score;
  // Each name byte is sign-extended before it is added, so bytes above 127 add a negative amount,
  // wrapping modulo 2^32. Score 10 and name "A" give 10 * 16777619 + 65 = 167776255.
  for (int i = 0; i < HISCORE_NAME_SIZE && row.name[i] != 0; i++)
    h = h * HISCORE_CHECK_MULTIPLIER + uint32_t(int32_t(static_cast<signed char>(row.name[i])));
  return h;
}

void hiscore_encode_row(const hiscore_entry &row, uint8_t out[HISCORE_ROW_BYTES]) {
  le_bytes::writer w{out};
  w.bytes(row.name, HISCORE_NAME_SIZE);
  w.u32(row.score);
  w.u32(hiscore_check(row));
}

// The row is overwritten even when decoding fails; the caller decides what to do with it.
bool hiscore_decode_row(hiscore_entry &row, const uint8_t in[HISCORE_ROW_BYTES]) {
  le_bytes::reader r{in};
  r.bytes(row.name, HISCORE_NAME_SIZE);
  row.score = r.u32();
  uint32_t stored = r.u32();
  // A name without its terminator cannot come from our writer and could not be shown safely.
  bool terminated = std::memchr(row.name, 0, HISCORE_NAME_SIZE) != nullptr;
  return terminated && stored == hiscore_check(row);
}

bool hiscore_read(hiscore_table &table, PACKFILE *file) {
  bool ok = true;
  for (hiscore_entry &row : table.rows) {
    // Every row is attempted even after a failure, so the loop reads the table's full 200 bytes
    // when they exist and the next table starts where it should.
    uint8_t bytes[HISCORE_ROW_BYTES] = {};
    if (pack_fread(bytes, HISCORE_ROW_BYTES, file) != HISCORE_ROW_BYTES) ok = false;
    if (!hiscore_decode_row(row, bytes)) ok = false;
  }
  return ok;
}

bool hiscore_write(const hiscore_table &table, PACKFILE *file) {
  bool ok = true;
  for (const hiscore_entry &row : table.rows) {
    uint8_t bytes[HISCORE_ROW_BYTES];
    hiscore_encode_row(row, bytes);
    if (pack_fwrite(bytes, HISCORE_ROW_BYTES, file) != HISCORE_ROW_BYTES) ok = false;
  }
  return ok;
}

int hiscore_qualify(const hiscore_table &table, uint32_t value) {
  // 0 marks an empty row, so it never places.
  if (value == 0) return 0;
  for (int i = 0; i < HISCORE_ROWS; i++)
    if (table.rows[i].score < value) return i + 1;
  return 0;
}

void hiscore_insert(hiscore_table &table, uint32_t value, const char *name) {
  uint32_t lowest = HISCORE_INSERT_BOUND;
  int found = -1;
  for (int i = 0; i < HISCORE_ROWS; i++) {
    // Strict < picks the topmost of equal lowest rows; rows at or above HISCORE_INSERT_BOUND are
    // never candidates, and if every row is, nothing changes.
    if (table.rows[i].score < lowest) {
      lowest = table.rows[i].score;
      found = i;
    }
  }
  if (found < 0) return;
  // Rows 900, 500, 300, 200, 100 and value 400: row 4 becomes 400, and hiscore_sort then gives
  // 900, 500, 400, 300, 200.
  table.rows[found].score = value;
  copy_name(table.rows[found].name, name);
}

void hiscore_sort(hiscore_table &table) {
  for (int i = 1; i < HISCORE_ROWS; i++) {
    hiscore_entry moving = table.rows[i];
    int j = i;
    // Insertion sort; moving only past strictly lower scores keeps equal ones in order.
    while (j > 0 && table.rows[j - 1].score < moving.score) {
      table.rows[j] = table.rows[j - 1];
      j--;
    }
    table.rows[j] = moving;
  }
}

bool hiscore_tables_create(hiscore_table_set &tables) {
  log_msg("Creating hiscore tables");
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    tables[i] = hiscore_create(HISCORE_HEADINGS[i]);
    if (!tables[i]) {
      log_msg(" *** failed");
      text_mode_message("Failed reserve memory for highscore table.");
      return false;
    }
  }
  for (hiscore_table_ptr &table : tables) hiscore_reset(*table, HISCORE_DEFAULT_NAME);
  return true;
}

void hiscore_tables_free(hiscore_table_set &tables) {
  for (hiscore_table_ptr &table : tables) hiscore_free(table);
}

void hiscore_tables_read(hiscore_table_set &tables, PACKFILE *file) {
  for (hiscore_table_ptr &table : tables) {
    hiscore_table unused{};  // keeps the file position right past a table that does not exist
    hiscore_table &target = table ? *table : unused;
    // Only the failing table is reset; the others keep the rows they read.
    if (!hiscore_read(target, file)) hiscore_reset(target, HISCORE_DAMAGED_NAME);
  }
}

bool hiscore_tables_write(const hiscore_table_set &tables, PACKFILE *file) {
  bool ok = true;
  for (const hiscore_table_ptr &table : tables) {
    if (table) {
      if (!hiscore_write(*table, file)) ok = false;
    } else {
      // Keeps the file's layout whole even if a table was never created.
      hiscore_table empty{};
      if (!hiscore_write(empty, file)) ok = false;
    }
  }
  return ok;
}

int hiscore_compute_places(const hiscore_table_set &tables, const hiscore_values &values,
                           bool eligible, hiscore_places &places) {
  int total = 0;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    places[i] = tables[i] ? hiscore_qualify(*tables[i], values[i]) : 0;
    total += places[i];
  }
  // places is filled even for an ineligible game; only the total is forced to 0.
  return eligible ? total : 0;
}

void hiscore_enter_results(hiscore_table_set &tables, const hiscore_values &values,
                           const hiscore_places &places, bool eligible, const char *name) {
  if (!eligible) return;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    if (places[i] <= 0 || !tables[i]) continue;
    hiscore_insert(*tables[i], values[i], name);
    hiscore_sort(*tables[i]);
  }
}

void hiscore_log_qualification(int total) {
  log_msg(total > 0 ? " player qualified for highscore" : " player did not qualify for highscore");
}
