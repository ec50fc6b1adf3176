// The floor generator and the map look-ups.
#include <gtest/gtest.h>

#include "game/new_game.h"
#include "game/rules.h"

namespace {

// Counts the generator draws made by one generate_row for row number n.
struct row_result {
  // The row that generate_row placed in the map's top slot, index ROW_COUNT - 1, copied out so the
  // map can go.
  floor_row row;
  // How many game_rand calls the one generate_row made, found by replaying a second generator; the
  // count stops at 10, so 10 also covers "not matched within ten".
  int draws;
};

row_result make_row(int32_t n, const game_settings &s, uint32_t seed = 77) {
  floor_map map;
  clear_floor_map(map);
  // The generated row's counter comes out as n + 1, which the table checks; the case names count
  // floors as (n + 1 - 1) / 5, so n = 250 gives counter 251, floor 50.
  map.rows[ROW_COUNT - 1].counter = n;
  game_random rng;
  game_srand(rng, seed);
  generate_row(map, s, rng);
  game_random probe;
  game_srand(probe, seed);
  int draws = 0;
  // Generators with the same seed step identically, so the first probe count whose state equals
  // rng's is the number of draws; the cap keeps a mismatch from looping forever.
  while (probe.next != rng.next && draws < 10) {
    game_rand(probe);
    ++draws;
  }
  return {map.rows[ROW_COUNT - 1], draws};
}

}  // namespace

TEST(FloorMap, StartingMapDrawsTenValuesAndPlacesTheGroundFloor) {
  game_state g;
  g.settings = classic_settings(1);
  game_srand(g.rng, 4242);
  build_starting_map(g);

  // Replay the ten draws by hand: width then position for floors 1..5 (rows 5..25).
  game_random r;
  game_srand(r, 4242);
  for (int f = 1; f <= 5; ++f) {
    // Floors sit five rows apart above the ground floor at row 2: floor 1 at row 7, floor 5 at row
    // 27.
    const floor_row &row = g.map.rows[2 + 5 * f];
    // For f = 1 the divisor is 299 / 30 = 9, so the width is 6..14 cells.
    const int w = 6 + game_rand(r) % ((300 - f) / 30);  // floor_size 1 adds nothing
    // The left cell is drawn after the width: with w = 6 it is 5 + r mod 24, so 5..28 and the
    // right end stays at most 34.
    const int left = 5 + game_rand(r) % (30 - w);
    EXPECT_EQ(row.kind, ROW_FLOOR) << f;
    EXPECT_EQ(row.left, left) << f;
    EXPECT_EQ(row.right, left + w) << f;
    EXPECT_EQ(row.counter, 5 * f + 1);
  }
  // Equal generator state after the same ten calls shows build_starting_map drew nothing more.
  EXPECT_EQ(g.rng.next, r.next) << "exactly ten draws";

  EXPECT_EQ(g.map.rows[0].kind, ROW_EMPTY);
  EXPECT_EQ(g.map.rows[1].kind, ROW_EMPTY);
  const floor_row &ground = g.map.rows[2];
  EXPECT_EQ(ground.kind, ROW_FLOOR);
  EXPECT_EQ(ground.left, 0);
  EXPECT_EQ(ground.right, 40);
  EXPECT_EQ(ground.counter, 1);
  EXPECT_EQ(ground.label, 0);
  // Counters rise by one per row from the ground's 1 at row 2, so row 31 holds 1 + 29 = 30.
  EXPECT_EQ(g.map.rows[31].counter, 30);
  EXPECT_EQ(g.map.rows[3].kind, ROW_EMPTY);

  int surface = -1, l = 0, rt = 0;
  // Row 2's surface with scroll 0 is 16 x 27 = 432, so y 431 is one pixel above it, the standing
  // height.
  ASSERT_TRUE(find_floor_at(g.map, 431, surface, l, rt));
  EXPECT_EQ(surface, 432);
}

TEST(FloorMap, RowKindsWidthsAndDraws) {
  game_settings shrink = classic_settings(1);
  game_settings flat = shrink;
  flat.floor_shrink = 0;
  game_settings tiny = shrink;
  tiny.floor_size = 4;
  game_settings wide = shrink;
  wide.floor_size = 0;

  struct row_case {
    const char *what;
    int32_t n;
    game_settings s;
    int kind, width;  // width = right - left; -1: random, only its range is checked
    int draws;
  };
  // Full-width rows take no draw; ordinary rows from floor 600 up take one, for the position only,
  // and lower ones take two, width and position.
  const row_case cases[] = {
      {"empty row", 7, shrink, ROW_EMPTY, 0, 0},
      {"ground floor", 0, shrink, ROW_FLOOR, 40, 0},
      {"floor 50 full width", 250, shrink, ROW_FLOOR, 40, 0},
      {"floor 1000 full width", 5000, shrink, ROW_FLOOR, 40, 0},
      {"floor 1050 ordinary", 5250, shrink, ROW_FLOOR, 5, 1},
      {"floor 1100 ordinary", 5500, shrink, ROW_FLOOR, 5, 1},
      {"floor 1500 full width", 7500, shrink, ROW_FLOOR, 40, 0},
      {"floor 2500 full width", 12500, shrink, ROW_FLOOR, 40, 0},
      {"floor 270 random width", 1350, shrink, ROW_FLOOR, -1, 2},
      {"floor 271 width 6, two draws", 1355, shrink, ROW_FLOOR, 6, 2},
      {"floor 599 width 6, two draws", 2995, shrink, ROW_FLOOR, 6, 2},
      {"floor 600 width 6, one draw", 3000 + 5, shrink, ROW_FLOOR, 6, 1},
      {"floor 1001", 5005, shrink, ROW_FLOOR, 5, 1},
      {"floor 1501", 7505, shrink, ROW_FLOOR, 4, 1},
      {"floor 2001", 10005, shrink, ROW_FLOOR, 3, 1},
      {"floor 10000", 50000, shrink, ROW_FLOOR, 40, 0},
      {"floor 10001", 50005, shrink, ROW_FLOOR, 2, 1},
      {"floor_size 4 above 10000: W = 1", 50005, tiny, ROW_FLOOR, 1, 1},
      {"floor_size 4 at floor 700", 3500 + 5, tiny, ROW_FLOOR, 1, 1},
      {"floor_size 0 adds two cells", 3005, wide, ROW_FLOOR, 8, 1},
      {"no shrinking: two draws even high up", 50005, flat, ROW_FLOOR, -1, 2},
  };
  for (const row_case &c : cases) {
    SCOPED_TRACE(c.what);
    const row_result r = make_row(c.n, c.s);
    EXPECT_EQ(r.row.kind, c.kind);
    EXPECT_EQ(r.draws, c.draws);
    EXPECT_EQ(r.row.counter, c.n + 1);
    if (c.kind != ROW_FLOOR) continue;
    // A width of 40 stands for the full span, which must start at cell 0.
    if (c.width == 40) {
      EXPECT_EQ(r.row.left, 0);
      EXPECT_EQ(r.row.right, 40);
      continue;
    }
    const int w = r.row.right - r.row.left;
    if (c.width >= 0) {
      EXPECT_EQ(w, c.width);
    }
    // Every narrower floor lies inside cells 5..34.
    EXPECT_GE(r.row.left, 5);
    EXPECT_LE(r.row.right, 34);
  }
}

// The base width's bands at both sides of every edge. Four of the edges (1000, 1500, 2000, 10000)
// are full-width floors in a game, so only the width function itself shows where its bands end.
TEST(FloorMap, BaseWidthBandEdges) {
  const game_settings shrink = classic_settings(1);
  const struct {
    int32_t floor, width, draws;
  } cases[] = {
      {599, 6, 1},  {600, 6, 0},   {1000, 6, 0},  {1001, 5, 0},  {1500, 5, 0},
      {1501, 4, 0}, {2000, 4, 0},  {2001, 3, 0},  {10000, 3, 0}, {10001, 2, 0},
  };
  for (const auto &c : cases) {
    game_random rng;
    game_srand(rng, 77);
    const uint32_t before = rng.next;
    // Widths fall by one per band: 6 up to 1000, 5 to 1500, 4 to 2000, 3 to 10000, then 2.
    EXPECT_EQ(floor_base_width(c.floor, shrink, rng), c.width) << c.floor;
    // A changed generator state means floor_base_width drew; it draws only below floor 600.
    EXPECT_EQ(rng.next != before, c.draws == 1) << c.floor;
  }
  // Up to 270 the width is 6 + r mod ((300 - f) / 30): two choices at 240, one at 270; from 271
  // on it is 6 whatever is drawn (the formula would divide by zero there).
  for (uint32_t seed = 1; seed < 200; ++seed) {
    for (const int32_t floor : {240, 270, 271}) {
      game_random rng, probe;
      game_srand(rng, seed);
      game_srand(probe, seed);
      // The probe's single draw is the r the width takes: at floor 240, (300 - 240) / 30 = 2, so 6
      // or 7.
      const int32_t r = game_rand(probe);
      const int32_t expected = floor == 240 ? 6 + r % 2 : 6;
      EXPECT_EQ(floor_base_width(floor, shrink, rng), expected) << floor << " seed " << seed;
      EXPECT_EQ(rng.next, probe.next) << "one draw at floor " << floor;
    }
  }
}

TEST(FloorMap, RandomWidthsStayInTheirRanges) {
  game_settings shrink = classic_settings(1);
  game_settings flat = shrink;
  flat.floor_shrink = 0;
  for (uint32_t seed = 1; seed < 400; ++seed) {
    // Floor 1: base 6 + r mod 9; floor 270: base 6 + r mod 1 = 6; no shrinking: 6 + r mod 10.
    const int w1 = make_row(5, shrink, seed).row.right - make_row(5, shrink, seed).row.left;
    EXPECT_GE(w1, 6);
    EXPECT_LE(w1, 14);
    const floor_row r270 = make_row(1350, shrink, seed).row;
    EXPECT_EQ(r270.right - r270.left, 6);
    // With floor_shrink 0, floor 10001 still draws width and position, unlike the shrinking case's
    // one draw.
    const floor_row any = make_row(50005, flat, seed).row;
    EXPECT_GE(any.right - any.left, 6);
    EXPECT_LE(any.right - any.left, 15);
    EXPECT_LE(any.right, 34);
  }
}

TEST(FloorMap, ThemesAndLabels) {
  const game_settings s = classic_settings(1);
  EXPECT_EQ(make_row(0, s).row.label, 0);        // the ground floor has no sign
  // n = 50 gives counter 51, floor 10, which carries label 10; floor 9 (n = 45) carries none.
  EXPECT_EQ(make_row(50, s).row.label, 10);
  EXPECT_EQ(make_row(45, s).row.label, 0);
  EXPECT_EQ(make_row(51, s).row.label, 0);        // not a floor row
  EXPECT_EQ(make_row(499, s).row.theme, 0);
  // n = 500 gives floor 100, the first floor with theme 1; floor 99 still has theme 0.
  EXPECT_EQ(make_row(500, s).row.theme, 1);
  EXPECT_EQ(make_row(5499, s).row.theme, 10);
  EXPECT_EQ(make_row(9000, s).row.theme, 10);     // capped
}

// Clearing resets kind, counter, label and the scroll but leaves each row's extents and theme as
// they were.
TEST(FloorMap, ClearKeepsTheOldExtents) {
  floor_map map;
  map.rows[4] = {ROW_FLOOR, 7, 12, 33, 5, 2};
  map.scroll = 99;
  clear_floor_map(map);
  EXPECT_EQ(map.rows[4].kind, ROW_EMPTY);
  EXPECT_EQ(map.rows[4].counter, 0);
  EXPECT_EQ(map.rows[4].label, 0);
  EXPECT_EQ(map.rows[4].left, 7);
  EXPECT_EQ(map.rows[4].right, 12);
  EXPECT_EQ(map.rows[4].theme, 2);
  EXPECT_EQ(map.scroll, 0);
}

TEST(FloorMap, FindFloorAtAndRowCounterAt) {
  floor_map map;
  clear_floor_map(map);
  for (int i = 0; i < ROW_COUNT; ++i) map.rows[i].counter = 100 + i;
  map.rows[0] = {ROW_FLOOR, 5, 10, 100, 0, 0};
  map.rows[31] = {ROW_FLOOR, 20, 22, 131, 0, 0};
  // Rows are 16 pixels tall and the scroll's remainder mod 16 moves every surface down: row i's
  // surface is 16 x (29 - i) + 5, so 469 for row 0 and -27 for row 31.
  map.scroll = 16 * 7 + 5;  // sub-row offset 5

  struct lookup {
    int y;
    bool found;
    int surface, left, right;
    int32_t counter;
  };
  // A row answers for y from its surface - 6 to its surface + 9, so row 0 covers 463..478; cells
  // map to pixels as 16 x left - 2 and 16 x right + 17, so cells 5..10 give 78..177.
  const lookup cases[] = {
      {463, true, 469, 78, 177, 100},   // row 0: k = 29
      {478, true, 469, 78, 177, 100},   // last y of the map
      {479, false, 0, 0, 0, 0},         // below the map: counter 0
      {447, false, 0, 0, 0, 101},       // row 1 is empty
      {-33, true, -27, 318, 369, 131},  // row 31: k = -2
      {-34, false, 0, 0, 0, 0},         // above the map
      {-17, false, 0, 0, 0, 130},       // row 30
  };
  for (const lookup &c : cases) {
    SCOPED_TRACE(c.y);
    int surface = -999, left = -999, right = -999;
    EXPECT_EQ(find_floor_at(map, c.y, surface, left, right), c.found);
    if (c.found) {
      EXPECT_EQ(surface, c.surface);
      EXPECT_EQ(left, c.left);
      EXPECT_EQ(right, c.right);
    } else {
      // On a miss find_floor_at writes none of its outputs.
      EXPECT_EQ(surface, -999);  // outputs untouched
      EXPECT_EQ(left, -999);
      EXPECT_EQ(right, -999);
    }
    EXPECT_EQ(row_counter_at(map, c.y), c.counter);
  }
  // Counters 1..5 are floor 0 and 6..10 floor 1, so floor = (counter - 1) / 5, with counter 0 also
  // giving 0.
  EXPECT_EQ(floor_of_counter(0), 0);  // outside the map counts as floor 0
  EXPECT_EQ(floor_of_counter(1), 0);
  EXPECT_EQ(floor_of_counter(6), 1);
  EXPECT_EQ(floor_of_counter(10), 1);
}

TEST(FloorMap, GenerateRowShiftsEveryRowDown) {
  game_state g;
  g.settings = classic_settings(1);
  game_srand(g.rng, 9);
  build_starting_map(g);
  const floor_map before = g.map;
  generate_row(g.map, g.settings, g.rng);
  // Each row moves down one index, so row i now holds what row i + 1 held.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(g.map.rows[i].counter, before.rows[i + 1].counter) << i;
  // The new top row numbers one past the old top's 30.
  EXPECT_EQ(g.map.rows[31].counter, 31);
  EXPECT_EQ(g.map.rows[31].kind, ROW_FLOOR);  // row 30 is floor 6
}
