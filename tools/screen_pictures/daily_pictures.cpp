// The daily climb: the play menu with its item, a climb raced against the ghost (above the view
// with the edge marker, beside the player, below the view) and the game-over panel's line.
#include <functional>
#include <memory>

#include "base/timing.h"
#include "game/bot.h"
#include "game/input_flags.h"
#include "game/new_game.h"
#include "media/character.h"
#include "media/data_index.h"
#include "play/daily.h"
#include "play/game_over_screen.h"
#include "play/ghost.h"
#include "play/play_screen.h"
#include "replay/replay_recorder.h"
#include "screen_pictures.h"

namespace {

constexpr int64_t DAY = 1797120000;  // 2026-12-13 UTC

// The climbers: the bot, after `idle` ticks of standing still.
uint8_t late_bot(const game_state &g, int64_t tick, int64_t idle) { return tick < idle ? 0 : bot_input(g); }

std::unique_ptr<ghost> ghost_of(int64_t idle, const char *name) {
  int64_t tick = 0;
  auto input = [&](const game_state &g, uint8_t &flags) {
    if (tick > 6000) return false;
    flags = late_bot(g, tick++, idle);
    return true;
  };
  recorded_game rec = record_live_game(daily_seed(DAY), classic_settings(1), name, input, 100000);
  return start_ghost(std::move(rec.rec));
}

struct hero_frames {
  character hero;
  bool loaded = false;
  hero_frames() {
    int uses_datafile = 0;
    PALETTE palette;
    BITMAP *preview = character_preview("hopster_the_hopper", &uses_datafile, palette);
    if (preview) destroy_bitmap(preview);
    character_init(&hero, "hopster_the_hopper", uses_datafile);
    loaded = preview && character_load_frames(&hero);
  }
  ~hero_frames() { character_free(&hero); }
};

struct raced_climb {
  hero_frames frames;
  play_session live{play_mode::live};
  replay_ptr rec;
  std::unique_ptr<ghost> rival;
  bitmap_owner scratch;
  ghost_look look;
  play_screen_sources src;
};

// A live daily climb (the bot after live_idle ticks) raced against a ghost (the bot after
// ghost_idle ticks), run until `stop` says the picture is there.
void race(picture_context &ctx, raced_climb &r, int64_t live_idle, int64_t ghost_idle,
          const std::function<bool(const ghost_place &, int64_t)> &stop) {
  sim_counter = 0;
  new_game_setup setup;
  setup.chosen_seed = daily_seed(DAY);
  r.live.game->options.stars = ctx.cfg.stars;
  new_game_rules(*r.live.game, setup);
  replay_start_recording(r.rec, *r.live.game, "Ola");
  r.live.start(r.rec.get());
  r.rival = ghost_of(ghost_idle, "Ala");
  const int size = ghost_scratch_size(r.frames.hero.frames);
  r.scratch.reset(create_bitmap_ex(16, size, size));
  r.look = {r.frames.loaded ? r.frames.hero.frames : nullptr, ctx.font_at(FONT_SMALL), r.scratch.get()};
  r.src.data = ctx.data;
  r.src.frames = r.look.frames;
  r.src.stars = ctx.cfg.stars;
  r.src.overlay_user = &r;
  r.src.overlay = [](void *user, BITMAP *b) {
    auto &c = *static_cast<raced_climb *>(user);
    draw_ghost(b, *c.rival, *c.live.game, c.look);
  };
  for (int64_t tick = 0; tick < 20000; tick++) {
    r.live.step(late_bot(*r.live.game, tick, live_idle));
    ghost_step(*r.rival);
    const ghost_place at = ghost_place_for(*r.rival, *r.live.game, 40);
    // The live character well inside the picture, standing or about to land.
    const player &p = r.live.game->player;
    const bool live_in_view = p.y > 200 && p.y < 420;
    if (!r.live.alive() || (live_in_view && stop(at, tick))) break;
  }
}

void ghost_above(picture_context &ctx, BITMAP *out) {
  raced_climb r;
  race(ctx, r, 250, 0, [](const ghost_place &at, int64_t tick) {
    return tick > 900 && at.where == ghost_where::above && at.floors >= 8;
  });
  draw_play_screen(out, *r.live.game, r.live.view, r.src);
}

void ghost_beside(picture_context &ctx, BITMAP *out) {
  raced_climb r;
  race(ctx, r, 0, 12, [](const ghost_place &at, int64_t tick) {
    return tick > 700 && at.where == ghost_where::shown && at.y > 120 && at.y < 440;
  });
  draw_play_screen(out, *r.live.game, r.live.view, r.src);
}

void ghost_below(picture_context &ctx, BITMAP *out) {
  raced_climb r;
  race(ctx, r, 0, 250, [](const ghost_place &at, int64_t tick) {
    return tick > 900 && at.where == ghost_where::below && at.floors <= -8;
  });
  draw_play_screen(out, *r.live.game, r.live.view, r.src);
}

// The panel after a daily climb that beat the ghost: no places or badges, the day's line.
void daily_panel(picture_context &ctx, BITMAP *out) {
  raced_climb r;
  race(ctx, r, 0, 250, [](const ghost_place &, int64_t) { return false; });
  daily_climb d = start_daily_climb(DAY, "", "Ola");
  d.had_ghost = true;
  d.ghost_score = results_of_game(*r.rival->session->game).score;
  const game_results results = results_of_game(*r.live.game);
  d.day_best = std::max(results.score, d.ghost_score);
  panel_screen p;
  p.game = r.live.game.get();
  p.view = &r.live.view;
  p.sources = r.src;
  p.sources.overlay = nullptr;
  p.panel = ctx.picture_at(IMG_GAME_OVER_PANEL);
  p.results.values[0] = results.score;
  p.results.values[1] = results.combo;
  p.results.values[2] = results.floor;
  p.extra_line = daily_panel_line(d, results.score);
  p.sliding = false;
  float y = 480.0f;  // where the panel stops sliding in
  while (y > 140.0f) y = y + (130.0f - y) * 0.1f;
  p.panel_y = static_cast<int>(y);
  draw_panel_screen(p, out);
}

// The play menu with the cursor on the daily climb.
void menu_daily(picture_context &ctx, BITMAP *out) {
  menu_session s;
  open_main_menu(ctx, s);
  press_menu_bits(s, ACT_JUMP);
  press_menu_bits(s, ACT_DOWN, 2);
  draw_menu_session(s, out);
}

}  // namespace

std::vector<picture> daily_pictures() {
  return {
      {"menu_daily", menu_daily},
      {"daily_ghost_above", ghost_above},
      {"daily_ghost_beside", ghost_beside},
      {"daily_ghost_below", ghost_below},
      {"daily_panel", daily_panel},
  };
}
