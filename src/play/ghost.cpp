#include "play/ghost.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "base/timing.h"
#include "game/new_game.h"
#include "media/character.h"
#include "play/play_screen.h"
#include "replay/replay_game.h"

namespace {

// How see-through the ghost is (of 255) and the colour of its name and markers.
constexpr int GHOST_ALPHA = 110;
constexpr int MARKER_SIZE = 7;
// The shaft between the walls, where markers stand.
constexpr int SHAFT_LEFT = 40, SHAFT_RIGHT = 600;

BITMAP *frame_at(BITMAP *const *frames, int n) {
  return frames && n >= 0 && n < CHARACTER_FRAME_COUNT ? frames[n] : nullptr;
}

int marker_colour() { return makecol(170, 220, 255); }

int shadow_colour() { return makecol(20, 30, 60); }

// Text readable on the pale sky and on the dark walls alike: a dark copy one pixel down-right.
void shadowed_text(BITMAP *b, FONT *font, const char *text, int x, int y) {
  textout_centre_ex(b, font, text, x + 1, y + 1, shadow_colour(), -1);
  textout_centre_ex(b, font, text, x, y, marker_colour(), -1);
}

// The edge marker: an arrow pointing out of the screen, on a dark tab with the ghost's name
// and the floors it is ahead (+) or behind (-).
void draw_marker(BITMAP *b, const ghost_place &at, const std::string &name, FONT *font) {
  const int x = std::clamp(at.x, SHAFT_LEFT + 50, SHAFT_RIGHT - 50);
  char text[64];
  std::snprintf(text, sizeof text, "%s %+d", name.c_str(), int(at.floors));
  const int w = font ? text_length(font, text) / 2 + 4 : MARKER_SIZE;
  const int h = font ? text_height(font) : 0;
  const bool top = at.where == ghost_where::above;
  const int tip = top ? 1 : 478;
  const int base = top ? tip + MARKER_SIZE : tip - MARKER_SIZE;
  const int text_y = top ? base + 2 : base - 2 - h;
  set_trans_blender(0, 0, 0, 150);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  rectfill(b, x - w, top ? base : text_y - 2, x + w, top ? text_y + h + 2 : base, shadow_colour());
  solid_mode();
  triangle(b, x, tip, x - MARKER_SIZE, base, x + MARKER_SIZE, base, marker_colour());
  if (font) shadowed_text(b, font, text, x, text_y);
}

}  // namespace

std::unique_ptr<ghost> start_ghost(replay_ptr rec) {
  if (!rec) return nullptr;
  auto g = std::make_unique<ghost>();
  g->name = field_text(rec->name);
  // A viewed game draws its own background tiles and steps, which the ghost's pose needs; with
  // no stars it makes no particles, and its sounds go nowhere.
  g->session = std::make_unique<play_session>(play_mode::viewing);
  g->session->game->options.stars = STARS_NONE;
  new_game_setup setup;
  replay_playback_setup(*rec, setup);
  new_game_rules(*g->session->game, setup);
  g->rec = std::move(rec);
  g->session->start(g->rec.get());
  return g;
}

void ghost_step(ghost &g) {
  if (g.gone) return;
  // The tick that takes the fall past the limit is still shown, as a live game shows it.
  if (g.session->game->player.death_timer > GHOST_FALL_LIMIT) {
    g.gone = true;
    return;
  }
  g.session->step(0);
}

ghost_place ghost_place_for(const ghost &g, const game_state &live, int character_height) {
  ghost_place at;
  if (g.gone) return at;
  const game_state &own = *g.session->game;
  at.x = int(own.player.x);
  at.y = int(own.player.y) - own.map.scroll + live.map.scroll;
  at.floors = own.player.floor - live.player.floor;
  if (at.y < 0)
    at.where = ghost_where::above;
  else if (at.y - character_height > 479)
    at.where = ghost_where::below;
  else
    at.where = ghost_where::shown;
  return at;
}

int ghost_scratch_size(BITMAP *const *frames) {
  int size = 0;
  for (int i = 0; i < CHARACTER_FRAME_COUNT; i++)
    if (BITMAP *f = frame_at(frames, i)) size = std::max(size, std::max(f->w, f->h));
  // A somersault turns the frame about its centre: its diagonal must fit.
  return size * 3 / 2 + 2;
}

void draw_ghost(BITMAP *b, const ghost &g, const game_state &live, const ghost_look &look) {
  BITMAP *first = frame_at(look.frames, 0);
  const ghost_place at = ghost_place_for(g, live, first ? first->h : 40);
  if (at.where == ghost_where::gone) return;
  if (at.where != ghost_where::shown) {
    draw_marker(b, at, g.name, look.font);
    return;
  }
  const game_state &own = *g.session->game;
  const character_pose pose =
      character_pose_for(own.player, g.session->view.steps, own.map.scroll, sim_counter.load(), look.frames);
  BITMAP *frame = frame_at(look.frames, pose.frame);
  if (!frame || !look.scratch) return;
  const int dy = live.map.scroll - own.map.scroll;
  // The pose is drawn whole into the scratch bitmap, which is then laid over the picture
  // see-through: the library draws no turned or flipped sprite translucently.
  BITMAP *s = look.scratch;
  clear_to_color(s, bitmap_mask_color(s));
  const int pad = (s->w - frame->w) / 2, pad_y = (s->h - frame->h) / 2;
  if (pose.rotated)
    rotate_sprite(s, frame, pad, pad_y, pose.angle);
  else if (pose.mirrored)
    draw_sprite_h_flip(s, frame, pad, pad_y);
  else
    draw_sprite(s, frame, pad, pad_y);
  set_trans_blender(0, 0, 0, GHOST_ALPHA);
  draw_trans_sprite(b, s, pose.x - pad, pose.y + dy - pad_y);
  solid_mode();
  if (look.font) {
    const int top = pose.y + dy - text_height(look.font) - 2;
    shadowed_text(b, look.font, g.name.c_str(), at.x, top);
  }
}
