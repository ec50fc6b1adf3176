#include "play/game_over_screen.h"

#include <allegro.h>

#include <cstring>
#include <string>

#include "base/display.h"
#include "base/frame_driver.h"
#include "base/input.h"
#include "base/log.h"
#include "base/screen_fades.h"
#include "base/timing.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/tick.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/png.h"
#include "media/sound.h"
#include "play/play_screen.h"
#include "play/replay_save.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "profile/rank.h"
#include "ui/initials_entry.h"
#include "ui/screen.h"

scroller message_band;
std::string message_band_text;
int after_game_menu_active = 0;

namespace {

constexpr float PANEL_START_Y = 480.0f;
constexpr float PANEL_STOP_Y = 140.0f;
constexpr float PANEL_TARGET_Y = 130.0f;
constexpr int COUNTDOWN_OPEN = 20;
constexpr int COUNTDOWN_CLOSING = 14;
constexpr int RANK_START_Y = 580;
constexpr int RANK_TARGET_Y = 320;
constexpr int BAND_START_Y = -20;
constexpr int FALL_TIMER_LIMIT = 250;
constexpr int IMPACT_SHAKE_TICKS = 24;
constexpr int NOTICE_DIM_LEVEL = 158;

void band_step(void *s, int delta) { scroller_step(*static_cast<scroller *>(s), delta); }
int band_draw(void *s, BITMAP *b, int x, int y, int colour) {
  return scroller_draw(*static_cast<scroller *>(s), b, x, y, colour);
}
void band_restart(void *s) { scroller_restart(*static_cast<scroller *>(s)); }

// Holding Tab and the left Shift runs the game-over screens without waiting for the timer.
bool hurried(const tick_keys &keys) { return keys.down(KEY_TAB) && keys.down(KEY_LSHIFT); }

// The shake of the impact moves the picture up by a random 0-7 rows.
void present_shaking(game_state &g) {
  if (g.player.shake_timer != 0) {
    const int offset = effect_random(g.effect_random_state) % 8;
    blit(back_buffer, back_buffer, 0, offset, 0, 0, 640, 480);
    g.player.shake_timer--;
  }
  present(back_buffer);
}

struct panel_run {
  play_session &s;
  const play_context &ctx;
  game_over_inputs &in;
  play_screen_sources sources;
  BITMAP *panel = nullptr;
  game_over_results results;
  bool live_standard = false;
  bool initials = false;
  initials_state entry;
  int countdown = COUNTDOWN_OPEN;
  int panel_y = 0;

  game_state &game() { return *s.game; }

  void screenshot(const tick_keys &keys) {
    if (!keys.down(KEY_F1)) return;
    save_screenshot(back_buffer);
    while (sample_input(*ctx.game_controls).down(KEY_F1)) yield_frame();
  }

  void draw_panel(int y) {
    draw_play_screen(back_buffer, game(), s.view, sources);
    draw_game_over_panel(back_buffer, ctx.data, panel, y, results, live_standard);
  }
};

}  // namespace

band_scroller message_band_view() {
  return band_scroller{&message_band, band_step, band_draw, band_restart};
}

bool shows_start_floor_notice(int32_t floor, int old_start_level) {
  const int level = floor / 100;
  return level > old_start_level && level < 10;
}

void game_over_tick(game_state &g, const character *chr) {
  if (g.fall_timer != 0) {
    g.fall_timer++;
    if (g.fall_timer > FALL_TIMER_LIMIT || g.fall_timer > 5 * g.player.floor) {
      tick_events impact;
      impact.sound_count = 1;
      sound_event &e = impact.sounds[0];
      e.source = SOUND_FROM_EFFECTS;
      e.id = SFX_IMPACT;
      e.pan = pan_from_x(g.player.x);
      e.stop_death_sound = 1;
      character none;
      play_tick_sounds(impact, chr ? *chr : none);
      g.fall_timer = 0;
      g.player.shake_timer = IMPACT_SHAKE_TICKS;
    }
  }
  for (particle &p : g.particles)
    if (p.life != 0) update_particle(p, g.effect_random_state);
  if (g.hurry_text_y >= -99 && g.hurry_text_y <= 479) g.hurry_text_y -= 2;
}

namespace {

void show_panel(panel_run &r) {
  game_state &g = r.game();
  const finished_game &f = r.in.finished;
  const game_outcome outcome = outcome_of_game(f);
  const hiscore_values values = hiscore_values_of(outcome);
  hiscore_places places{};
  const bool eligible = hiscore_eligible(f.recording, f.custom_game);
  const int total = hiscore_compute_places(hiscore_tables, values, eligible, places);
  r.live_standard = f.recording && !f.custom_game;
  const int panel_index =
      f.recording && total > 0 && !f.custom_game ? IMG_GAME_OVER_HISCORE_PANEL : IMG_GAME_OVER_PANEL;
  r.panel = static_cast<BITMAP *>(r.ctx.data[panel_index].dat);
  hiscore_log_qualification(total);
  play_once(effects[total == 0 || f.custom_game ? SFX_DEEP_FALL : SFX_HISCORE], PAN_CENTRE_VALUE);

  const bool guest = r.ctx.prof && profile_is_guest(r.ctx.prof->name);
  r.initials = r.ctx.prof && hiscore_needs_initials(*r.ctx.prof, eligible, total);
  constexpr int PANEL_CATEGORY[3] = {0, 1, 2};
  for (int k = 0; k < 3; k++) {
    const int cat = PANEL_CATEGORY[k];
    r.results.places[k] = places[std::size_t(cat)];
    r.results.values[k] = int32_t(values[std::size_t(cat)]);
    r.results.new_record_flags[k] = new_record_flags[std::size_t(cat)];
  }
  r.results.guest_profile = guest;
  FONT *big = static_cast<FONT *>(r.ctx.data[FONT_BIG].dat);

  // The panel slides up from below the screen, a tenth of the way each tick.
  float y = PANEL_START_Y;
  while (y > PANEL_STOP_Y) {
    begin_frame();
    g.player.death_timer -= 16;
    animation_step(g, sim_counter.load() % 10 == 0);
    play_view_step(r.s.view, g);
    y = y + (PANEL_TARGET_Y - y) * 0.1f;
    game_over_tick(g, r.ctx.chr);
    r.draw_panel(int(y));
    if (r.initials) textout_centre_ex(back_buffer, big, "Enter your initials", 320, int(2 * y + 80), -1, -1);
    present_shaking(g);
    const tick_keys keys = sample_input(*r.ctx.game_controls);
    r.screenshot(keys);
    if (!hurried(keys)) wait_tick();
  }
  r.panel_y = int(y);
  g.player.death_timer = 0;
  if (keyboard_driver) clear_keybuf();

  band_choice_input band;
  band.recording = f.recording;
  band.custom_game = f.custom_game;
  band.guest = guest;
  band.places_total = total;
  band.record_flags = new_record_flags;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) band.values[std::size_t(i)] = values[std::size_t(i)];
  message_band_text = game_over_band_text(band);
  // The tip is drawn only when the band falls back to one (no other text starts like tip 0).
  if (message_band_text == GAME_OVER_TIPS[0]) {
    band.tip = effect_random(g.effect_random_state);
    message_band_text = game_over_band_text(band);
  }
  scroller_init(message_band, static_cast<FONT *>(r.ctx.data[FONT_SCROLLER].dat), message_band_text.c_str(), 640,
                30, 1);
  scroller_step(message_band, -150);
  int band_y = BAND_START_Y;

  const int new_rank = r.ctx.prof ? rank_of_profile(*r.ctx.prof) : r.in.old_rank;
  BITMAP *rank_image = static_cast<BITMAP *>(r.ctx.data[IMG_RANK_FIRST + new_rank].dat);
  const bool rank_up = f.recording && new_rank != r.in.old_rank;
  int rank_y = RANK_START_Y;

  screen_input in;
  while (r.countdown > 0) {
    g.tick_count++;
    begin_frame();
    animation_step(g, sim_counter.load() % 10 == 0);
    play_view_step(r.s.view, g);
    game_over_tick(g, r.ctx.chr);
    r.draw_panel(r.panel_y);
    if (r.initials) draw_initials_entry(r.entry, back_buffer, big, r.panel_y, g.tick_count);
    if (rank_up) {
      draw_sprite(back_buffer, rank_image, 20, rank_y);
      textout_ex(back_buffer, big, "rank up!", 20, rank_y + 70, -1, -1);
      rank_y = int(rank_y + (RANK_TARGET_Y - rank_y) * 0.1);
    }
    if (!message_band_text.empty()) {
      draw_message_band(band_y, message_band_view());
      band_y = int(band_y - band_y * 0.1);
    }
    present_shaking(g);
    in.keys = sample_input(*r.ctx.game_controls);
    in.player = r.ctx.game_controls->input_flags;
    r.screenshot(in.keys);
    if (r.initials) {
      initials_step(r.entry, in);
      r.countdown = r.entry.countdown;
    } else {
      if ((in.keys.typed_count > 0 || input_jump(*r.ctx.game_controls)) && r.countdown == COUNTDOWN_OPEN)
        r.countdown = COUNTDOWN_CLOSING;
      if (r.countdown < COUNTDOWN_OPEN) r.countdown--;
    }
    if (!hurried(in.keys)) wait_tick();
  }

  if (r.live_standard) {
    const std::string name = r.ctx.prof ? hiscore_entry_name(*r.ctx.prof, r.entry) : std::string();
    hiscore_enter_results(hiscore_tables, values, places, eligible, name.c_str());
  }
}

void start_floor_notice(const play_context &ctx) {
  fade_out_screen(16);
  blit(static_cast<BITMAP *>(ctx.data[IMG_UNLOCK_BACKGROUND].dat), back_buffer, 0, 0, 0, 0, 640, 480);
  dim_bitmap(back_buffer, NOTICE_DIM_LEVEL);
  BITMAP *emblem = static_cast<BITMAP *>(ctx.data[IMG_START_FLOOR_EMBLEM].dat);
  draw_sprite(back_buffer, emblem, 320 - emblem->w / 2, 20);
  FONT *big = static_cast<FONT *>(ctx.data[FONT_BIG].dat);
  textout_centre_ex(back_buffer, big, "A new start floor", 320, 300, -1, -1);
  textout_centre_ex(back_buffer, big, "has been unlocked!", 320, 350, -1, -1);
  textout_centre_ex(back_buffer, big, "(Get it in the options menu)", 320, 440, -1, -1);
  play_once(effects[SFX_MILESTONE], PAN_CENTRE_VALUE);
  fade_in_screen(back_buffer, 16);
  auto any_down = [](const tick_keys &k) { return k.down(KEY_ESC) || k.down(KEY_ENTER) || k.down(KEY_SPACE); };
  while (any_down(sample_input(*ctx.game_controls))) yield_frame();
  while (!any_down(sample_input(*ctx.game_controls))) yield_frame();
}

void stop_all_music(const play_context &ctx, game_music &music) {
  character none;
  stop_game_music(music, ctx.chr ? *ctx.chr : none);
}

}  // namespace

int game_over_sequence(play_session &s, const play_context &ctx, game_over_inputs &in) {
  finished_game &f = in.finished;
  log_msg(" play ended");
  sound_state.fast_forward = sound_state.skip_ahead = 0;

  if (ctx.prof) {
    const game_records records =
        record_finished_game(f, *ctx.prof, *ctx.game_controls, ctx.replays_dir, temp_replay_checksum);
    if (records.last_game_failed && ctx.notify) ctx.notify("Failed to save replay.", "(last_game.skr)");
  }

  game_music none_playing;
  game_music &music = in.music ? *in.music : none_playing;
  int result = 0;
  if (!f.quit) {
    panel_run run{s, ctx, in, {}, nullptr, {}, false, false, {}, COUNTDOWN_OPEN, 0};
    run.sources.data = ctx.data;
    run.sources.frames = ctx.chr ? ctx.chr->frames : nullptr;
    run.sources.stars = ctx.stars;
    run.sources.start_floor = ctx.prof ? ctx.prof->start_floor : 0;
    if (!f.recording && ctx.rec) {
      run.sources.replay_name = std::string_view(ctx.rec->name, strnlen(ctx.rec->name, sizeof ctx.rec->name));
      run.sources.replay_comment =
          std::string_view(ctx.rec->comment, strnlen(ctx.rec->comment, sizeof ctx.rec->comment));
      run.sources.replay_entry_count = ctx.rec->entry_count;
      run.sources.replay_index = s.driver.index;
    }
    show_panel(run);

    if (f.recording && !f.custom_game && shows_start_floor_notice(s.game->player.floor, in.old_start_level))
      start_floor_notice(ctx);

    log_msg("  saving config and scores");
    if (ctx.save_settings) ctx.save_settings();

    stop_all_music(ctx, music);
    if (f.recording) {
      after_game_menu_active = 1;
      result = ctx.after_game_menu ? ctx.after_game_menu() : 0;
      after_game_menu_active = 0;
    }
  }
  if (f.recording) play_once(effects[SFX_LEAVE], PAN_CENTRE_VALUE);
  stop_all_music(ctx, music);
  clear_to_color(back_buffer, makecol(0, 0, 0));
  present(back_buffer);
  return result;
}
