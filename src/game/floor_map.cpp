#include <algorithm>

#include "game/rules.h"

void clear_floor_map(floor_map &map) {
  for (floor_row &r : map.rows) {
    r.kind = ROW_EMPTY;
    r.counter = 0;
    r.label = 0;
  }
  map.scroll = 0;
}

int32_t floor_base_width(int32_t f, const game_settings &settings, game_random &rng) {
  if (settings.floor_shrink == 0) return 6 + game_rand(rng) % 10;
  if (f <= 599) {
    const int32_t r1 = game_rand(rng);  // drawn even where the width no longer depends on it
    if (f <= 270) return 6 + r1 % ((300 - f) / 30);
    return 6;
  }
  if (f <= 1000) return 6;
  if (f <= 1500) return 5;
  if (f <= 2000) return 4;
  if (f <= 10000) return 3;
  return 2;
}

void generate_row(floor_map &map, const game_settings &settings, game_random &rng) {
  // Every row moves down one index and the new top row starts as a copy of the old top row (an
  // empty row keeps its left and right).
  const floor_row old_top = map.rows[ROW_COUNT - 1];
  map.rows.scroll_one();
  floor_row &top = map.rows[ROW_COUNT - 1];
  top = old_top;
  const int32_t n = top.counter;
  top.theme = std::min(n / 500, 10);
  top.counter = n + 1;
  if ((n % 250 == 0 && n / 5 <= 1000) || n % 2500 == 0) {
    top.kind = ROW_FLOOR;
    top.left = 0;
    top.right = 40;
  } else if (n % 5 != 0) {
    top.kind = ROW_EMPTY;
  } else {
    static constexpr int32_t SIZE_DELTA[5] = {2, 0, -2, -4, -6};
    int32_t w = floor_base_width(n / 5, settings, rng) + SIZE_DELTA[effective_floor_size(settings)];
    if (w <= 0) w = 1;
    top.kind = ROW_FLOOR;
    top.left = 5 + game_rand(rng) % (30 - w);
    top.right = top.left + w;
  }
  top.label = (n % 50 == 0) ? n / 5 : 0;
}

namespace {

// Row index at screen y, possibly outside 0..31. k = floor((y + 1) / 16).
int row_index_at(int y) { return 29 - ((y + 1) >> 4); }

}  // namespace

bool find_floor_at(const floor_map &map, int y, int &surface_y, int &span_left, int &span_right) {
  const int i = row_index_at(y);
  if (i < 0 || i >= ROW_COUNT) return false;
  const floor_row &r = map.rows[i];
  if (r.kind != ROW_FLOOR) return false;
  span_left = CELL * r.left - 2;
  span_right = CELL * r.right + 17;
  surface_y = CELL * (29 - i) + map.scroll % CELL;
  return true;
}

int32_t row_counter_at(const floor_map &map, int y) {
  const int i = row_index_at(y);
  if (i < 0 || i >= ROW_COUNT) return 0;
  return map.rows[i].counter;
}

int32_t floor_of_counter(int32_t counter) { return (counter - 1) / 5; }
