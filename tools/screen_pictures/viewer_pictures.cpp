// The replay viewer going back: a bot's game watched to tick 2400, then rewound (Left held) and
// stepped in the pause, each frame drawn as the viewer draws it, with the position line and the
// time in the replay panel.
#include <allegro.h>

#include <cstdint>

#include "game/bot.h"
#include "game/new_game.h"
#include "media/character.h"
#include "play/play_screen.h"
#include "play/replay_position.h"
#include "play/replay_seek.h"
#include "replay/play_session.h"
#include "replay/replay_recorder.h"
#include "screen_pictures.h"

namespace {

// The bot's classic game (seed 1234) watched to `watched`, then put at `shown`, and drawn.
void draw_viewer_at(picture_context &ctx, BITMAP *out, int64_t watched, int64_t shown) {
  int64_t played = 0;
  recorded_game g = record_live_game(
      1234, classic_settings(1), "Hopster",
      [&](const game_state &gs, uint8_t &flags) {
        if (played++ >= 3000) return false;
        flags = bot_input(gs);
        return true;
      },
      30000);
  if (!g.rec) return;

  character hero{};
  int uses_datafile = 0;
  PALETTE palette;
  BITMAP *preview = character_preview(DEFAULT_CHARACTER, &uses_datafile, palette);
  character_init(&hero, DEFAULT_CHARACTER, uses_datafile);
  const bool frames = preview && character_load_frames(&hero);
  if (preview) destroy_bitmap(preview);

  play_session s(play_mode::viewing);
  s.game->options.stars = ctx.cfg.stars;
  new_game_setup setup;
  replay_playback_setup(*g.rec, setup);
  new_game_rules(*s.game, setup);
  s.start(g.rec.get());
  play_screen_sources src;
  src.data = ctx.data;
  src.frames = frames ? hero.frames : nullptr;
  src.stars = ctx.cfg.stars;
  src.replay_name = "Hopster";
  src.replay_comment = g.rec->comment;
  src.replay_entry_count = g.rec->entry_count;
  start_replay_panel(s.view, src);
  replay_seeker k;
  seeker_start(k, s, *g.rec);
  while (s.ticks < watched && !seeker_step(k, s, 0).over) {}
  seek_to(k, s, shown);
  src.replay_index = s.driver.index;
  draw_play_screen(out, *s.game, s.view, src);
  draw_replay_position(out, ctx.data, s.ticks, k.timeline.end_tick);
  character_free(&hero);
}

// Left held for 8 s from tick 2400.
void viewer_rewinding(picture_context &ctx, BITMAP *out) { draw_viewer_at(ctx, out, 2400, 2000); }

// Paused at tick 1500, then `,` once.
void viewer_paused_step_back(picture_context &ctx, BITMAP *out) { draw_viewer_at(ctx, out, 2400, 1499); }

}  // namespace

std::vector<picture> viewer_pictures() {
  return {
      {"viewer_rewinding", viewer_rewinding},
      {"viewer_paused_step_back", viewer_paused_step_back},
  };
}
