#include "play/play_loop.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/close_request.h"
#include "base/display.h"
#include "base/fixed_text.h"
#include "base/frame_driver.h"
#include "base/input.h"
#include "base/log.h"
#include "base/screen_fades.h"
#include "base/timing.h"
#include "game/rules.h"
#include "game/state_hash.h"
#include "game/tick.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/game_sound.h"
#include "media/png.h"
#include "media/sound.h"
#include "play/daily.h"
#include "play/game_over_screen.h"
#include "play/game_records.h"
#include "play/ghost.h"
#include "play/pause_screen.h"
#include "play/play_screen.h"
#include "play/replay_position.h"
#include "play/replay_save.h"
#include "play/replay_seek.h"
#include "play/viewer.h"
#include "profile/game_outcome.h"
#include "profile/profile.h"
#include "profile/rank.h"

namespace {

int64_t seconds_now(const play_context &ctx) {
  return ctx.now ? ctx.now() : int64_t(std::time(nullptr));
}

// Everything one call of play_game keeps.
struct play_loop {
  play_session &s;
  const play_context &ctx;
  bool go_on = true;
  bool quit = false;
  int64_t start_time = 0;
  int64_t end_time = 0;
  int32_t shake = 0;
  int64_t frame_counter = 0;
  int64_t frames = 0;
  game_music music;
  controls viewer_controls{};
  viewer_state viewer;
  replay_seeker seeker;  // a shown replay: its copies for going back, its end and its hundreds
  play_screen_sources sources;
  ghost_look look;
  bitmap_owner ghost_scratch;

  play_loop(play_session &session, const play_context &c) : s(session), ctx(c) {}

  game_state &game() { return *s.game; }
  bool showing() const { return s.mode == play_mode::viewing; }
  bool live() const { return s.mode == play_mode::live; }

  timing_clocks clocks() const { return ctx.clocks ? ctx.clocks() : read_timing_clocks(); }

  // After a pause or a screenshot the timing window starts again: the time spent there is no
  // part of the game's pace.
  void reopen_window() { open_timing_window(s.window, clocks(), reference_position(music)); }

  void add_to_start_time(int64_t t0) {
    const int64_t spent = seconds_now(ctx) - t0;
    if (spent > 0) start_time += spent;
  }

  void draw() {
    sources.replay_index = s.driver.index;
    draw_play_screen(back_buffer, game(), s.view, sources);
    if (showing() && position_line_shown(viewer))
      draw_replay_position(back_buffer, ctx.data, s.ticks, seeker.timeline.end_tick);
    frames++;
  }

  void start_music() {
    if (ctx.chr) start_game_music(music, *ctx.chr);
    start_reference_voice(music);
    s.window.music_rate = music.reference_rate;
  }
  void stop_music() {
    if (ctx.chr) {
      stop_game_music(music, *ctx.chr);
    } else {
      character none;
      stop_game_music(music, none);
    }
  }

  focus_change focus_handling() {
    const focus_change change = take_focus_change();
    if (change == FOCUS_LOST) {
      stop_music();
    } else if (change == FOCUS_REGAINED) {
      start_reference_voice(music);
      s.window.n = 0;
      s.window.s = 0;
      s.window.music_ticks = 0;
      if (ctx.chr) start_game_music(music, *ctx.chr);
    }
    return change;
  }

  // F1: the picture of the last frame to a file; the time F1 is held is no play time.
  void screenshot_key(const tick_keys &keys, controls &c) {
    if (!keys.down(KEY_F1)) return;
    const int64_t t0 = seconds_now(ctx);
    save_screenshot(back_buffer);
    while (sample_input(c).down(KEY_F1) && !close_requested()) next_tick();
    add_to_start_time(t0);
    reopen_window();
  }

  // Runs a pause screen until it is over. The game controls (the viewer's copy while watching)
  // are sampled; the viewer's pause reads the joystick of its copy only.
  void run_pause(pause_state &p) {
    input_sources in;
    in.player = showing() ? &viewer_controls : ctx.game_controls;
    in.player_joystick_only = showing() ? 1 : 0;
    run_screen(
        in,
        [this, &p](const screen_input &i) {
          const screen_next next = pause_step(p, i, has_focus.load() != 0);
          if (p.screenshot) save_screenshot(back_buffer);
          if (p.step) step_in_pause(p.step);
          return next;
        },
        [&p](BITMAP *b) { draw_pause(p, b); });
  }

  // The pause key's pause and the Escape pause of a live game; neither is play time, and the
  // hurry-up and clock counters stand still over them.
  void game_pause(pause_kind kind, bool lost_focus) {
    const int64_t t0 = seconds_now(ctx);
    if (lost_focus)
      log_msg("  game paused: the window lost the focus");
    else
      log_msg(kind == pause_kind::escape ? "  game paused with esc" : "  game paused with pause key");
    const int32_t hurry = game().hurry_counter, clock = game().clock_counter;
    pause_state p = start_pause(kind, back_buffer, ctx.data, lost_focus);
    if (ctx.chr) play_pause_sound(*ctx.chr, game().player.x);
    run_pause(p);
    if (p.quit || close_requested()) {
      log_msg(p.quit ? "  game quit from esc pause" : "  game quit by a close request");
      go_on = false;
      quit = true;
      if (ctx.prof) ctx.prof->games_quit++;
      end_time = seconds_now(ctx);
    }
    game().hurry_counter = hurry;
    game().clock_counter = clock;
    log_msg(" gra unpaused");
    add_to_start_time(t0);
    reopen_window();
  }

  // The viewer's pause: `,` and `.` put the replay a tick back or forward, silently, and draw it
  // (the pause presents it).
  void step_in_pause(int step) {
    const int64_t t = seek_to(seeker, s, s.ticks + step);
    log_msg("  replay stepped to tick %lld", static_cast<long long>(t));
    viewer.position_shown = POSITION_LINGER;
    draw();
  }

  // Left and Down, read before the tick: a move back takes the place of the tick forward, with
  // no effect heard (the music goes on). False when the replay is not to play forward.
  bool viewer_moves(const tick_keys &keys) {
    const bool was_rewinding = viewer.rewind > 0;
    const int64_t target = skip_back_tick(seeker.timeline, game().player.floor, skip_back_from(viewer, s.ticks));
    // Up as much as Right: a rewind under a skip ahead would run back drawn every 32nd tick.
    const bool forward = keys.down(KEY_RIGHT) || keys.down(KEY_UP);
    const viewer_move move = viewer_move_step(viewer, keys.down(KEY_LEFT), forward, keys.down(KEY_DOWN), s.ticks, target);
    if (was_rewinding && viewer.rewind == 0)
      log_msg("  replay rewound to tick %lld", static_cast<long long>(s.ticks));
    switch (move) {
      case viewer_move::forward:
        viewer_forward_tick(viewer);
        return true;
      case viewer_move::back:
        seek_to(seeker, s, s.ticks - 1);
        break;
      case viewer_move::skip_back:
        seek_to(seeker, s, target);
        log_msg("  replay skipped back to tick %lld", static_cast<long long>(s.ticks));
        break;
      case viewer_move::hold:
        break;
    }
    return false;
  }

  void replay_ended() {
    log_msg("  replay ended after death");
    // The rules' state at the end, for comparing a watched game with a straight playback.
    log_msg("  replay ended at tick %lld, state %016llx", static_cast<long long>(s.ticks),
            static_cast<unsigned long long>(game_state_hash(game(), false)));
    go_on = false;
  }

  // The replay viewer: the end, Escape, the Space pause, fast-forward and skip ahead.
  void viewer_keys(const tick_keys &keys_at_tick) {
    tick_keys keys = keys_at_tick;
    const bool alive = s.alive();
    if (!alive) replay_ended();
    if (keys.down(KEY_ESC)) {
      log_msg("  quit from replay");
      go_on = false;
      quit = true;
    }
    if (keys.down(KEY_SPACE) && alive) {
      log_msg("  replay paused");
      // The screen still shows the tick before this one (or an older one, fast-forwarding): the
      // pause stands on this tick, so it shows it, and `,` visibly steps back from it.
      draw();
      present(back_buffer);
      pause_state p = start_pause(pause_kind::viewer, nullptr, nullptr);
      run_pause(p);
      keys = p.last;
      log_msg("  replay unpaused");
      viewer.fast_forward = 0;
      viewer.skip_ahead = 0;
      // A step forward in the pause may have reached the tick of death.
      if (!s.alive()) replay_ended();
    }
    const int32_t replay_floor = s.driver.rec ? s.driver.rec->floor : 0;
    viewer_speed_step(viewer, keys.down(KEY_RIGHT), keys.down(KEY_UP), s.alive(), game().player.floor,
                      replay_floor);
    sound_state.fast_forward = viewer.fast_forward;
    sound_state.skip_ahead = viewer.skip_ahead;
  }

  void start(replay *rec) {
    sources.data = ctx.data;
    sources.frames = ctx.chr ? ctx.chr->frames : nullptr;
    sources.stars = ctx.stars;
    sources.start_floor = ctx.prof ? ctx.prof->start_floor : 0;
    if (showing() && rec) {
      sources.replay_name = field_view(rec->name);
      sources.replay_comment = field_view(rec->comment);
      sources.replay_entry_count = rec->entry_count;
    }
    viewer_controls = *ctx.game_controls;
    log_msg(" setting up play data");
    viewer = viewer_state{};
    sound_state.fast_forward = sound_state.skip_ahead = 0;
    // A shown replay paces its animation on its own ticks, so that any tick it goes back to plays
    // on exactly as before; the per-second counter still counts its iterations.
    s.pace = showing() ? nullptr : &sim_counter;
    if (ctx.prof) {
      s.events.tally_user = this;
      s.events.tallies = [](void *user, const tick_events &ev) {
        const play_loop &l = *static_cast<const play_loop *>(user);
        profile_count_tallies(*l.ctx.prof, ev, !l.ctx.daily);
      };
    }
    if (ctx.race_ghost && ctx.chr && ctx.data) {
      look.frames = ctx.chr->frames;
      look.font = static_cast<FONT *>(ctx.data[FONT_SMALL].dat);
      const int size = ghost_scratch_size(look.frames);
      if (size > 0) ghost_scratch.reset(create_bitmap(size, size));
      look.scratch = ghost_scratch.get();
      sources.overlay_user = this;
      sources.overlay = [](void *user, BITMAP *b) {
        auto &l = *static_cast<play_loop *>(user);
        draw_ghost(b, *l.ctx.race_ghost, l.game(), l.look);
      };
    }
    s.events.sound_user = this;
    s.events.music_position = [](void *user) -> int32_t {
      return reference_position(static_cast<play_loop *>(user)->music);
    };
    s.start(rec);
    if (showing() && rec && ctx.data) start_replay_panel(s.view, sources);
    // After the panel's start: the copy of tick 0 has the name line as it starts.
    if (showing() && rec) seeker_start(seeker, s, *rec);

    draw();
    fade_in_screen(back_buffer, 16);
    if (ctx.chr) play_greeting(*ctx.chr);
    start_music();

    begin_frame();
    log_msg(" play started");
    start_time = seconds_now(ctx);
    reopen_window();
  }

  // A close request ends the game before its next tick as the player would: a live game still
  // going is quit from the Escape pause (counted as quit, no results), a finished one goes on to
  // its results as Escape after death does, and a shown replay stops as Escape stops it.
  void close_by_request() {
    go_on = false;
    if (live() && s.alive()) {
      log_msg("  game quit by a close request");
      quit = true;
      if (ctx.prof) ctx.prof->games_quit++;
      end_time = seconds_now(ctx);
    } else if (live()) {
      log_msg("  player quit after dying (close request)");
    } else {
      log_msg("  quit from replay (close request)");
      quit = true;
    }
  }

  void iteration() {
    if (close_requested()) {
      close_by_request();
      return;
    }
    begin_frame();
    const bool lost_focus = focus_handling() == FOCUS_LOST;
    controls &sampled = showing() ? viewer_controls : *ctx.game_controls;
    const tick_keys keys = sample_input(sampled);
    play_step st;
    if (live()) {
      st = s.step(sampled.input_flags);
      if (ctx.race_ghost) ghost_step(*ctx.race_ghost);
      if (ctx.chr) play_tick_sounds(game().events, *ctx.chr);
    } else {
      sim_counter.fetch_add(1, std::memory_order_relaxed);
      if (viewer_moves(keys)) {
        st = seeker_step(seeker, s, 0);
        if (ctx.chr) play_tick_sounds(game().events, *ctx.chr);
      }
    }
    if (st.died) end_time = seconds_now(ctx);
    if (live() && st.over) go_on = false;
    screenshot_key(keys, sampled);
    if (st.shake_offset >= 0) shake = st.shake_offset;

    if (live()) {
      if (keys.down(KEY_ESC)) {
        if (!s.alive()) {
          log_msg("  player quit after dying");
          go_on = false;
        } else {
          game_pause(pause_kind::escape, false);
        }
      }
      // A live game stops when the player looks elsewhere: the window losing the focus pauses it
      // until a key comes with the focus back.
      if (go_on && (input_pause(*ctx.game_controls) || lost_focus) && s.alive())
        game_pause(pause_kind::pause_key, lost_focus && !input_pause(*ctx.game_controls));
    } else {
      viewer_keys(keys);
    }

    frame_counter++;
    const int divisor = frame_divisor(viewer);
    if (!quit && frame_counter % divisor == 0) {
      draw();
      if (game().player.shake_timer != 0) blit(back_buffer, back_buffer, 0, shake, 0, 0, 640, 480);
      present(back_buffer);
      wait_tick();
    }
  }
};

}  // namespace

play_outcome play_game(play_session &s, const play_context &ctx) {
  play_loop loop(s, ctx);
  replay *rec = ctx.rec;
  const bool live = s.mode == play_mode::live;
  game_over_inputs over;
  if (ctx.prof) {
    over.old_rank = rank_of_profile(*ctx.prof);
    over.old_start_level = ctx.prof->highest_floor_ever / 100;
  }
  loop.start(rec);
  while (loop.go_on) loop.iteration();

  finished_game f;
  f.game = s.game.get();
  f.rec = live ? rec : nullptr;
  f.replay_index = s.driver.index;
  f.recording = live;
  f.custom_game = s.game->custom_game != 0 || ctx.daily != nullptr;
  f.quit = loop.quit;
  f.start_time = loop.start_time;
  f.end_time = loop.end_time;

  over.finished = f;
  over.music = &loop.music;
  play_outcome out;
  const game_over_result over_result = game_over_sequence(s, ctx, over);
  out.after_game_menu = over_result.after_game_menu;
  out.band = over_result.band;
  out.quit = loop.quit;
  out.start_time = loop.start_time;
  out.end_time = loop.end_time;
  out.frames_drawn = loop.frames;
  out.saved_entries = live ? s.driver.index + 2 : 0;
  return out;
}
