/*
 * Runs what follows a finished game: saving its records, keeping a daily replay, sending the run
 * online, the results panel sliding up over the still-running play screen, an optional start-floor
 * notice and saving the configuration. panel_step drives the panel one tick at a time through two
 * phases, sliding and then stopped. In the stopped phase the message band and rank badge ease in
 * and a countdown closes the panel. The band text is rebuilt whenever the server's answer arrives.
 * shown_replay_panel opens the same panel for a watched replay, with no profile, no table entry
 * and no badges.
 */
#include "play/game_over_screen.h"

#include <allegro.h>

#include <cstring>
#include <string>

#include "base/display.h"
#include "base/fixed_text.h"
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
#include "online/online_game.h"
#include "play/daily.h"
#include "play/play_screen.h"
#include "play/replay_save.h"
#include "profile/game_outcome.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "profile/rank.h"
#include "ui/initials_entry.h"
#include "ui/screen.h"

namespace {

// The panel slides up from 480 toward 130 by a tenth of the remaining distance each tick, which
// never quite arrives, so it is stopped at 140 or above. From 480 the distance of 350 shrinks by
// 0.9 per tick and falls to 10 or less after 34 ticks.
constexpr float PANEL_START_Y = 480.0f;
constexpr float PANEL_STOP_Y = 140.0f;
constexpr float PANEL_TARGET_Y = 130.0f;
// Until a key is typed or jump is pressed, the countdown holds at 20. Then it drops to 14 and
// loses one every tick, the press tick included, so the panel closes on the 14th tick counting the
// press.
constexpr int COUNTDOWN_OPEN = 20;
constexpr int COUNTDOWN_CLOSING = 14;
// The rank badge rises from 580 toward 320 by a tenth of the gap per tick. Truncation to int lets
// it land exactly on the target: 321 gives 320.9, which becomes 320.
constexpr int RANK_START_Y = 580;
constexpr int RANK_TARGET_Y = 320;
// The band drops from -20 toward 0 the same way: -20, -18, -16, and so on, until -1 gives -0.9,
// which truncates to 0.
constexpr int BAND_START_Y = -20;
// A fall ends once the timer passes 250 or five times the floor reached. On floor 30 the impact
// comes when the timer exceeds 150, and on floor 50 or above it waits for the 250 cap.
constexpr int FALL_TIMER_LIMIT = 250;
constexpr int IMPACT_SHAKE_TICKS = 24;
constexpr int NOTICE_DIM_LEVEL = 158;

// These adapters cast the void pointer back to the scroller that message_band_view stores, so
// band_scroller can drive the scroller through plain function pointers.
void band_step(void *s, int delta) { scroller_step(*static_cast<scroller *>(s), delta); }
int band_run_out(void *s) { return scroller_run_out(*static_cast<scroller *>(s)) ? 1 : 0; }
int band_draw(void *s, BITMAP *b, int x, int y, int colour) {
  return scroller_draw(*static_cast<scroller *>(s), b, x, y, colour);
}
void band_restart(void *s) { scroller_restart(*static_cast<scroller *>(s)); }

// Holding Tab and the left Shift runs the game-over screens without waiting for the timer.
bool hurried(const tick_keys &keys) { return keys.down(KEY_TAB) && keys.down(KEY_LSHIFT); }

// F1 asks for one picture per press.
void screenshot_key(panel_screen &p, const tick_keys &keys) {
  const bool down = keys.down(KEY_F1);
  // screenshot is true only on the tick when F1 goes from up to down; f1_held keeps the previous
  // tick's state.
  p.screenshot = down && !p.f1_held;
  p.f1_held = down;
}

// The impact's shake moves the picture up by a random 0-7 rows while its timer runs.
void shake_step(panel_screen &p, game_state &g) {
  // An offset of -1 means no shake, and draw_panel_screen then skips the shifting blit.
  p.shake_offset = -1;
  if (g.player.shake_timer != 0) {
    p.shake_offset = effect_random(g.effect_random_state) % 8;
    g.player.shake_timer--;
  }
}

// What became of the run on the server first, then the band's own text; while the answer is on
// its way, the band's own text and a line saying so. Scrolled in again from the right.
void show_band_text(panel_screen &p) {
  // band_local keeps the band's own text, so it can be joined with the online line again whenever
  // that line arrives.
  message_band &band = *p.band_shown;
  band.text = p.band_local;
  if (!p.online_line.empty()) band.text = p.online_line + "     " + p.band_local;
  else if (p.online_ticket != 0) band.text += "     ONLINE: WYSYLAM GRE...";
  // Without a datafile, the scroller is given a null font.
  FONT *font = p.sources.data ? static_cast<FONT *>(p.sources.data[FONT_SCROLLER].dat) : nullptr;
  scroller_init(band.scroll, font, band.text.c_str(), 640, 30, 1);
  // The fresh scroller is moved on by 150 pixels at once, as far as 75 ticks of message_band_step
  // would take it.
  scroller_step(band.scroll, -150);
}

// The server's answer joins the band when it comes, whenever in the panel's life that is.
void online_band_step(panel_screen &p) {
  const std::optional<std::string> line = online_band_line(p.online_ticket, p.online_daily);
  if (!line) return;
  p.online_line = *line;
  log_msg("  %s", line->c_str());
  // While the panel still slides, the line is only stored. panel_stopped later finds it in
  // online_line and builds the band from it.
  if (!p.sliding) show_band_text(p);
}

// The panel has stopped: the band's text is chosen and starts scrolling in.
void panel_stopped(panel_screen &p, game_state &g) {
  p.sliding = false;
  p.panel_y = int(p.slide_y);
  g.player.death_timer = 0;
  message_band &band = *p.band_shown;
  band.text = game_over_band_text(p.band);
  // The tip is drawn only when the band falls back to one (no other text starts like tip 0).
  if (band.text == GAME_OVER_TIPS[0]) {
    p.band.tip = effect_random(g.effect_random_state);
    band.text = game_over_band_text(p.band);
  }
  p.band_local = band.text;
  // With a ticket still pending or an answer already in, the band is built with its online part.
  // Otherwise the band's own text scrolls alone.
  if (p.online_ticket != 0 || !p.online_line.empty()) {
    show_band_text(p);
    return;
  }
  FONT *font = p.sources.data ? static_cast<FONT *>(p.sources.data[FONT_SCROLLER].dat) : nullptr;
  scroller_init(band.scroll, font, band.text.c_str(), 640, 30, 1);
  scroller_step(band.scroll, -150);
}

}  // namespace

band_scroller message_band_view(message_band &band) {
  // The view points into band.scroll, so the band must outlive every use of it.
  return band_scroller{&band.scroll, band_step, band_draw, band_restart, band_run_out};
}

bool shows_start_floor_notice(int32_t floor, int old_start_level) {
  // Each hundred floors is one start level. Floor 350 after an old level of 2 gives level 3 and a
  // notice, while floor 1050 gives level 10, which never shows one.
  const int level = floor / 100;
  return level > old_start_level && level < 10;
}

void game_over_tick(game_state &g, const character *chr) {
  if (g.fall_timer != 0) {
    g.fall_timer++;
    // While a fall runs, fall_timer is non-zero and grows by one each tick until the impact resets
    // it to 0.
    if (g.fall_timer > FALL_TIMER_LIMIT || g.fall_timer > 5 * g.player.floor) {
      tick_events impact;
      impact.sound_count = 1;
      sound_event &e = impact.sounds[0];
      e.source = SOUND_FROM_EFFECTS;
      e.id = SFX_IMPACT;
      e.pan = pan_from_x(g.player.x);
      e.stop_death_sound = 1;
      // An empty character is used when none was given, so play_tick_sounds always gets one.
      character none;
      play_tick_sounds(impact, chr ? *chr : none);
      g.fall_timer = 0;
      g.player.shake_timer = IMPACT_SHAKE_TICKS;
    }
  }
  for (particle &p : g.particles)
    if (p.life != 0) update_particle(p, g.effect_random_state);
  // Text inside -99..479 rises two pixels a tick; once it is above -99 it stops moving.
  if (g.hurry_text_y >= -99 && g.hurry_text_y <= 479) g.hurry_text_y -= 2;
}

screen_next panel_step(panel_screen &p, const screen_input &in) {
  game_state &g = *p.game;
  screenshot_key(p, in.keys);
  online_band_step(p);
  // The animation counter moves in the seconds' rhythm of the play screen.
  const bool animate = pace_count(p.sources) % 10 == 0;
  // The stop test runs before the slide step, so the panel stops on the tick after it reaches 140.
  if (p.sliding && p.slide_y <= PANEL_STOP_Y) {
    panel_stopped(p, g);
    // What was typed while the panel slid in is not an answer to it.
    screen_input fresh = in;
    fresh.keys.typed_count = 0;
    // The recursive call runs this same tick in the stopped phase. sliding is now false, so it
    // recurses only once.
    return panel_step(p, fresh);
  }
  if (p.sliding) {
    // Each sliding tick lowers death_timer by 16 and moves the panel a tenth of the way toward
    // 130.
    g.player.death_timer -= 16;
    animation_step(g, animate);
    play_view_step(*p.view, g);
    p.slide_y = p.slide_y + (PANEL_TARGET_Y - p.slide_y) * 0.1f;
    game_over_tick(g, p.chr);
    shake_step(p, g);
    // Holding the hurry keys turns go_on into go_on_unpaced.
    return hurried(in.keys) ? screen_next::go_on_unpaced : screen_next::go_on;
  }

  // During initials entry, the entry sets the countdown. Otherwise a key or jump starts the
  // closing countdown only once, because a later press finds it already below 20.
  if (p.initials) {
    initials_step(p.entry, in);
    p.countdown = p.entry.countdown;
  } else {
    if ((in.keys.typed_count > 0 || (in.player & ACT_JUMP)) && p.countdown == COUNTDOWN_OPEN)
      p.countdown = COUNTDOWN_CLOSING;
    if (p.countdown < COUNTDOWN_OPEN) p.countdown--;
  }
  // Nothing after this line runs on the closing tick.
  if (p.countdown <= 0) return screen_next::done;

  // tick_count grows only in the stopped phase, and it is also handed to the initials entry's
  // drawing.
  g.tick_count++;
  animation_step(g, animate);
  play_view_step(*p.view, g);
  game_over_tick(g, p.chr);
  if (p.rank_up) p.rank_y = int(p.rank_y + (RANK_TARGET_Y - p.rank_y) * 0.1);
  // The band, and its drop from above, start only once it has text.
  if (!p.band_shown->text.empty()) {
    message_band_step(message_band_view(*p.band_shown));
    p.band_y = int(p.band_y - p.band_y * 0.1);
  }
  shake_step(p, g);
  return hurried(in.keys) ? screen_next::go_on_unpaced : screen_next::go_on;
}

void draw_panel_screen(const panel_screen &p, BITMAP *b) {
  const game_state &g = *p.game;
  draw_play_screen(b, g, *p.view, p.sources);
  DATAFILE *data = p.sources.data;
  FONT *big = static_cast<FONT *>(data[FONT_BIG].dat);
  // While sliding, the panel follows the float position; once stopped, it uses the integer
  // position saved by panel_stopped.
  const int y = p.sliding ? int(p.slide_y) : p.panel_y;
  draw_game_over_panel(b, data, p.panel, y, p.results, p.live_standard);
  if (!p.extra_line.empty() && p.panel)
    textout_centre_ex(b, big, p.extra_line.c_str(), 320, y + p.panel->h + 3 + 30 * 3, -1, -1);
  if (p.sliding) {
    // The prompt moves twice as fast as the panel: at y 1040 when the panel is at 480, reaching
    // about 360 when the panel stops near 140.
    if (p.initials) textout_centre_ex(b, big, "Enter your initials", 320, 2 * y + 80, -1, -1);
  } else {
    if (p.initials) draw_initials_entry(p.entry, b, big, p.panel_y, g.tick_count);
    if (p.rank_up) {
      draw_sprite(b, p.rank_image, 20, p.rank_y);
      textout_ex(b, big, "rank up!", 20, p.rank_y + 70, -1, -1);
    }
    if (!p.band_shown->text.empty()) draw_message_band(b, p.band_y, message_band_view(*p.band_shown));
  }
  // Copying the bitmap onto itself from shake_offset rows down moves the whole picture up by that
  // many rows.
  if (p.shake_offset >= 0) blit(b, b, 0, p.shake_offset, 0, 0, 640, 480);
}

notice_screen start_floor_notice_screen(DATAFILE *data) {
  notice_screen n;
  n.picture.reset(create_bitmap(640, 480));
  // If the bitmap cannot be made, the notice has no picture: draw_notice draws nothing and
  // start_floor_notice skips the fade-in.
  if (!n.picture) return n;
  BITMAP *b = n.picture.get();
  blit(static_cast<BITMAP *>(data[IMG_UNLOCK_BACKGROUND].dat), b, 0, 0, 0, 0, 640, 480);
  dim_bitmap(b, NOTICE_DIM_LEVEL);
  BITMAP *emblem = static_cast<BITMAP *>(data[IMG_START_FLOOR_EMBLEM].dat);
  draw_sprite(b, emblem, 320 - emblem->w / 2, 20);
  FONT *big = static_cast<FONT *>(data[FONT_BIG].dat);
  textout_centre_ex(b, big, "A new start floor", 320, 300, -1, -1);
  textout_centre_ex(b, big, "has been unlocked!", 320, 350, -1, -1);
  textout_centre_ex(b, big, "(Get it in the options menu)", 320, 440, -1, -1);
  return n;
}

screen_next notice_step(notice_screen &n, const screen_input &in) {
  const bool any_down = in.held(KEY_ESC) || in.held(KEY_ENTER) || in.held(KEY_SPACE);
  // Phase 0 waits until Esc, Enter and Space are all up, so a key still held from the panel does
  // not close the notice. In phase 1, any one of them closes it.
  if (n.phase == 0 && !any_down) n.phase = 1;
  else if (n.phase == 1 && any_down) return screen_next::done;
  // Only the first tick asks for a draw, because the picture never changes afterwards.
  const screen_next shown = n.drawn ? screen_next::unchanged : screen_next::go_on;
  n.drawn = true;
  return shown;
}

void draw_notice(const notice_screen &n, BITMAP *bitmap) {
  if (n.picture) blit(n.picture.get(), bitmap, 0, 0, 0, 0, 640, 480);
}

namespace {

// What the panel is opened with: a shown replay has no profile and no daily climb.
struct panel_with {
  DATAFILE *data = nullptr;
  const character *chr = nullptr;
  const profile *prof = nullptr;
  const daily_climb *daily = nullptr;
};

// Where the game places in the high-score tables.
struct panel_places {
  hiscore_places places{};
  hiscore_values values{};
  int total = 0;
  bool eligible = false;
};

// The panel's screen for the finished game: the results, the high-score places, the sound.
panel_screen start_panel(play_session &s, const panel_with &with, const game_over_inputs &in,
                         const play_screen_sources &sources, panel_places &placed) {
  const finished_game &f = in.finished;
  panel_screen p;
  p.game = s.game.get();
  p.view = &s.view;
  p.chr = with.chr;
  p.sources = sources;
  const game_outcome outcome = outcome_of_game(f);
  hiscore_places &places = placed.places;
  hiscore_values &values = placed.values;
  int &total = placed.total;
  values = hiscore_values_of(outcome);
  placed.eligible = hiscore_eligible(f.recording, f.custom_game);
  total = hiscore_compute_places(hiscore_tables, values, placed.eligible, places);
  // Badges, and the table entry after the panel, need a recorded game under standard rules. A
  // watched replay or a custom game shows its values only.
  p.live_standard = f.recording && !f.custom_game;
  // The high-score panel image also needs a total above zero.
  const int panel_index =
      f.recording && total > 0 && !f.custom_game ? IMG_GAME_OVER_HISCORE_PANEL : IMG_GAME_OVER_PANEL;
  p.panel = static_cast<BITMAP *>(with.data[panel_index].dat);
  hiscore_log_qualification(total);

  const bool guest = with.prof && profile_is_guest(with.prof->name);
  // Initials are asked for only with a profile, and only when hiscore_needs_initials agrees for
  // this eligibility and total.
  p.initials = with.prof && hiscore_needs_initials(*with.prof, placed.eligible, total);
  // The panel results use the tables' own category order, so this mapping leaves each category
  // where it is.
  constexpr int PANEL_CATEGORY[3] = {0, 1, 2};
  for (int k = 0; k < 3; k++) {
    const int cat = PANEL_CATEGORY[k];
    p.results.places[k] = places[std::size_t(cat)];
    p.results.values[k] = int32_t(values[std::size_t(cat)]);
    p.results.new_record_flags[k] = new_record_flags[std::size_t(cat)];
  }
  p.results.guest_profile = guest;

  p.band.recording = f.recording;
  // A daily climb is left out of the tables as a custom game is, but its rules are the classic
  // ones: the band does not call it custom.
  p.band.custom_game = f.custom_game && !with.daily;
  // The daily line compares the climb's score, results value 0, with the day's best.
  if (with.daily && f.recording) p.extra_line = daily_panel_line(*with.daily, p.results.values[0]);
  p.band.guest = guest;
  p.band.places_total = total;
  p.band.record_flags = new_record_flags;
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) p.band.values[std::size_t(i)] = values[std::size_t(i)];

  // Without a profile the old rank is kept, so rank_up stays false. The badge image is
  // IMG_RANK_FIRST plus the rank.
  const int new_rank = with.prof ? rank_of_profile(*with.prof) : in.old_rank;
  p.rank_image = static_cast<BITMAP *>(with.data[IMG_RANK_FIRST + new_rank].dat);
  p.rank_up = f.recording && new_rank != in.old_rank;
  p.slide_y = PANEL_START_Y;
  p.band_y = BAND_START_Y;
  p.rank_y = RANK_START_Y;
  p.countdown = COUNTDOWN_OPEN;
  p.online_ticket = in.online_ticket;
  p.online_daily = with.daily != nullptr;
  return p;
}

// A game that enters a table is cheered; every other game falls.
void play_panel_sound(int places_total, bool custom_game) {
  // A custom game gets the falling sound even when it would place in a table.
  play_once(effects[places_total == 0 || custom_game ? SFX_DEEP_FALL : SFX_HISCORE], PAN_CENTRE_VALUE);
}

// The panel until it closes; returns the band it chose, which the after-game menu keeps showing.
std::shared_ptr<message_band> show_panel(play_session &s, const play_context &ctx, const game_over_inputs &in,
                                         const play_screen_sources &sources) {
  const finished_game &f = in.finished;
  panel_places placed;
  panel_screen p = start_panel(s, panel_with{ctx.data, ctx.chr, ctx.prof, ctx.daily}, in, sources, placed);
  play_panel_sound(placed.total, f.custom_game);

  input_sources keys;
  keys.player = ctx.game_controls;
  run_screen(
      keys,
      [&p](const screen_input &i) {
        const screen_next next = panel_step(p, i);
        // The picture on the screen when F1 went down.
        if (p.screenshot) save_screenshot(back_buffer);
        return next;
      },
      [&p](BITMAP *b) { draw_panel_screen(p, b); });

  // The tables are written only after the panel closes, once the typed initials are known. Without
  // a profile, the name is empty.
  if (p.live_standard) {
    const std::string name = ctx.prof ? hiscore_entry_name(*ctx.prof, initials_name(p.entry)) : std::string();
    hiscore_enter_results(hiscore_tables, placed.values, placed.places, placed.eligible, name.c_str());
  }
  return p.band_shown;
}

void start_floor_notice(const play_context &ctx) {
  // The notice fades in over a faded-out screen, together with the milestone sound.
  fade_out_screen(16);
  notice_screen n = start_floor_notice_screen(ctx.data);
  play_once(effects[SFX_MILESTONE], PAN_CENTRE_VALUE);
  if (n.picture) fade_in_screen(n.picture.get(), 16);
  input_sources keys;
  keys.player = ctx.game_controls;
  run_screen(keys, [&n](const screen_input &i) { return notice_step(n, i); },
             [&n](BITMAP *b) { draw_notice(n, b); });
}

void stop_all_music(const play_context &ctx, game_music &music) {
  character none;
  // An empty character stands in for a missing one, as in game_over_tick.
  stop_game_music(music, ctx.chr ? *ctx.chr : none);
}

}  // namespace

panel_screen shown_replay_panel(play_session &s, DATAFILE *data, character *chr,
                                const play_screen_sources &sources) {
  panel_with with;
  with.data = data;
  with.chr = chr;
  game_over_inputs in;
  in.finished.game = s.game.get();
  in.finished.replay_index = s.driver.index;
  // With recording false, the panel draws no badges, enters no table and never shows a rank-up.
  in.finished.recording = false;
  in.finished.custom_game = s.game->custom_game != 0;
  panel_places placed;
  panel_screen p = start_panel(s, with, in, sources, placed);
  play_panel_sound(placed.total, in.finished.custom_game);
  return p;
}

game_over_result game_over_sequence(play_session &s, const play_context &ctx, game_over_inputs &in) {
  finished_game &f = in.finished;
  log_msg(" play ended");
  sound_state.fast_forward = sound_state.skip_ahead = 0;

  if (ctx.prof) {
    // Profile records and the last game's replay are saved before anything is shown. A failure is
    // only reported, and the sequence goes on.
    const game_records records =
        record_finished_game(f, *ctx.prof, *ctx.game_controls, ctx.replays_dir, temp_replay_checksum);
    if (records.last_game_failed && ctx.notify) ctx.notify("Failed to save replay.", "(last_game.skr)");
    if (records.profile_failed && ctx.notify) ctx.notify("Ooops!", "Failed to save profile.");
  }
  // Only a recorded, played-out daily climb that has a replay is kept; quitting skips this.
  if (ctx.daily && f.recording && !f.quit && f.rec) {
    if (!keep_daily_replay(*ctx.daily, *f.rec, f.replay_index + 2) && ctx.notify)
      ctx.notify("Failed to save replay.", ctx.daily->own_file.c_str());
    log_msg("  daily climb: %d, the day's best %d%s", int(f.rec->score), int(ctx.daily->day_best),
            ctx.daily->kept ? ", kept" : "");
  }
  // With Online on, a played-out game with classic rules (a daily climb's are) goes to the server.
  if (ctx.prof && f.recording && !f.quit && f.rec && s.game->custom_game == 0)
    in.online_ticket = online_send_game(ctx.replays_dir, LAST_GAME_FILE);

  game_music none_playing;
  // Without music from the caller, an empty game_music is stopped instead.
  game_music &music = in.music ? *in.music : none_playing;
  game_over_result out;
  // A quit game skips the panel, the notice and the configuration save.
  if (!f.quit) {
    play_screen_sources sources;
    sources.data = ctx.data;
    sources.frames = ctx.chr ? ctx.chr->frames : nullptr;
    sources.stars = ctx.stars;
    sources.start_floor = ctx.prof ? ctx.prof->start_floor : 0;
    // Only a watched replay passes its name, comment and position to the play screen.
    if (!f.recording && ctx.rec) {
      sources.replay_name = field_view(ctx.rec->name);
      sources.replay_comment = field_view(ctx.rec->comment);
      sources.replay_entry_count = ctx.rec->entry_count;
      sources.replay_index = s.driver.index;
    }
    out.band = show_panel(s, ctx, in, sources);

    // The notice needs a recorded, non-custom game whose floor opens a new start level below 10.
    if (f.recording && !f.custom_game && shows_start_floor_notice(s.game->player.floor, in.old_start_level))
      start_floor_notice(ctx);

    log_msg("  saving config and scores");
    // The high-score tables live in skyhop.cfg: a failed write loses this game's places.
    if (ctx.save_config_file && !ctx.save_config_file() && ctx.notify) ctx.notify("Ooops!", "Failed to save scores.");

    stop_all_music(ctx, music);
    out.after_game_menu = f.recording;
    // A recorded game that was played out returns here, with no leave sound and no blanking, on
    // its way to the after-game menu.
    if (out.after_game_menu) return out;
  }
  // This point is reached after a quit or at the end of a watched replay. Since a played-out
  // recorded game has already returned, the leave sound plays only for a quit recorded game.
  if (f.recording) play_once(effects[SFX_LEAVE], PAN_CENTRE_VALUE);
  stop_all_music(ctx, music);
  clear_to_color(back_buffer, makecol(0, 0, 0));
  present(back_buffer);
  return out;
}

void leave_game_over() {
  // Plays the same leave sound and shows the same black screen that game_over_sequence ends with
  // for a quit recorded game.
  play_once(effects[SFX_LEAVE], PAN_CENTRE_VALUE);
  clear_to_color(back_buffer, makecol(0, 0, 0));
  present(back_buffer);
}
