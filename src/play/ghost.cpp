#include "play/ghost.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/timing.h"
#include "game/new_game.h"
#include "media/character.h"
#include "play/play_screen.h"
#include "play/replay_core/replay_game.h"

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

// The edge marker: a small arrow pointing out of the screen and the floors ahead or behind.
void draw_marker(BITMAP *b, const ghost_place &at, FONT *font) {
  const int x = std::clamp(at.x, SHAFT_LEFT + 30, SHAFT_RIGHT - 30);
  const int colour = marker_colour();
  char text[24];
  std::snprintf(text, sizeof text, "%+d", int(at.floors));
  if (at.where == ghost_where::above) {
    triangle(b, x, 2, x - MARKER_SIZE, 2 + MARKER_SIZE, x + MARKER_SIZE, 2 + MARKER_SIZE, colour);
    if (font) textout_centre_ex(b, font, text, x, 4 + MARKER_SIZE, colour, -1);
  } else {
    triangle(b, x, 477, x - MARKER_SIZE, 477 - MARKER_SIZE, x + MARKER_SIZE, 477 - MARKER_SIZE, colour);
    if (font) textout_centre_ex(b, font, text, x, 475 - MARKER_SIZE - text_height(font), colour, -1);
  }
}

}  // namespace

std::unique_ptr<ghost> start_ghost(replay_ptr rec) {
  if (!rec) return nullptr;
  auto g = std::make_unique<ghost>();
  g->name = std::string(rec->name, strnlen(rec->name, sizeof rec->name));
  // A viewed game draws its own background tiles and steps, which the ghost's pose needs; with
  // no stars it makes no particles, and its sounds go nowhere.
  g->session = std::make_unique<play_session>(play_mode::viewing);
  g->session->game->options.stars = STARS_NONE;
  new_game_setup setup;
  replay_playback_setup(*rec, setup);
  if (!new_game_rules(*g->session->game, setup)) return nullptr;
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
    draw_marker(b, at, look.font);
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
    textout_centre_ex(b, look.font, g.name.c_str(), at.x, top, marker_colour(), -1);
  }
}
