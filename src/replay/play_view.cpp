#include "replay/play_view.h"

#include <cmath>

#include "game/random.h"

namespace {

// New tiles enter at the top as the shaft passes 256-pixel blocks: about two blocks in five
// get a picture, the higher floors choosing from more pictures, and never the picture of one of
// the two slots below.
void advance_background(play_view &v, game_state &game) {
  const int32_t scroll = game.map.scroll;
  const int32_t floor = game.player.floor;
  while (v.blocks < scroll / 256) {
    v.blocks++;
    for (int i = 4; i > 0; i--) v.slots[std::size_t(i)] = v.slots[std::size_t(i - 1)];
    int32_t tile = 0;
    if (effect_random(game.effect_random_state) % 100 < 41) {
      const int n = 2 + (floor > 200) + (floor > 350) + (floor > 600);
      tile = effect_random(game.effect_random_state) % n;
      if (tile == v.slots[1] || tile == v.slots[2]) tile = 0;
    }
    v.slots[0] = tile;
  }
}

// With a comment the name line waits, then scrolls one step a tick and starts again from the
// right once it has passed.
void advance_name_line(play_view &v) {
  if (!v.name_scrolls) return;
  if (v.name_delay > 0) {
    v.name_delay--;
    return;
  }
  v.name_offset++;
  if (v.name_offset / 2 > v.name_width) v.name_offset = -250;
}

}  // namespace

play_view new_play_view(int32_t anim_counter) {
  play_view v;
  v.anim_seen = anim_counter;
  return v;
}

int character_group(const player &p) {
  int g = 0;
  if (p.state != on_floor) g = 6;
  if ((p.state == falling || p.state == peaked) && p.vy > 3) g = 7;
  if (p.state == rising && p.vy < -3) g = 5;
  if (p.state == on_floor) g = std::fabs(p.vx) < 0.02 ? 0 : 1;
  if ((g == 5 || g == 6 || g == 7) && std::fabs(p.vx) < 0.01) g = 8;
  return g;
}

int32_t settled_steps(const player &p, int32_t steps) {
  if (character_group(p) != 1) return 0;
  return std::fabs(p.vx) < 0.2 || steps > 3 ? 0 : steps;
}

namespace {

void view_step(play_view &v, game_state &game, bool name_line) {
  advance_background(v, game);
  v.steps += game.player.anim_counter - v.anim_seen;
  v.anim_seen = game.player.anim_counter;
  v.steps = settled_steps(game.player, v.steps);
  if (name_line && !game.recording) advance_name_line(v);
}

}  // namespace

// A check shows nothing: its view stays as it started, and the test comes before any work of the
// step's so that a check pays for no more than the test.
void play_view_step(play_view &v, game_state &game) {
  if (!game.options.check_mode) view_step(v, game, true);
}

void play_view_start(play_view &v, game_state &game) {
  if (!game.options.check_mode) view_step(v, game, false);
}
