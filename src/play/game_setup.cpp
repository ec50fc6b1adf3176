#include "play/game_setup.h"

#include <cstring>

#include "base/config.h"
#include "base/input.h"
#include "base/log.h"
#include "game/new_game.h"
#include "play/game_records.h"
#include "play/play_screen.h"
#include "play/replay_core/replay_game.h"
#include "profile/profile.h"
#include "profile/rank.h"

namespace {

struct setup_context {
  play_session *s;
  const game_setup_inputs *in;
};

void log_line(void *, const char *line) { log_msg("%s", line); }

void clamp_floor(void *user) {
  auto &c = *static_cast<setup_context *>(user);
  if (c.in->prof) clamp_start_floor(*c.in->prof);
}

bool replay_setup(void *user, const game_state &g) {
  auto &c = *static_cast<setup_context *>(user);
  if (!g.recording) return true;  // the replay panel starts with the view
  const char *name = c.in->prof ? c.in->prof->name : nullptr;
  if (!replay_start_recording(*c.in->current_replay, g, name)) {
    log_msg("  *** could not reserve memory for the replay");
    return false;
  }
  return true;
}

void reset_best_markers(void *) { clear_new_record_flags(); }

bool load_character(void *user) {
  auto &c = *static_cast<setup_context *>(user);
  character &chr = *c.in->chr;
  character_free(&chr);
  if (character_count <= 0 || !characters) return false;
  int index = character_selected;
  if (index < 0 || index >= character_count) index = 0;
  const character_entry &entry = characters[index];
  log_msg(" loading custom character: %s", entry.name);
  character_init(&chr, entry.name, entry.uses_datafile);
  if (!character_load_frames(&chr)) return false;
  character_load_sounds(&chr);
  return true;
}

void set_joystick_flag(void *user) {
  auto &c = *static_cast<setup_context *>(user);
  if (joystick_present && c.in->game_controls) c.in->game_controls->use_joystick = 1;
}

}  // namespace

bool new_game(play_session &s, const game_setup_inputs &in) {
  setup_context ctx{&s, &in};
  new_game_setup setup;
  const bool showing = in.current_replay && *in.current_replay;
  if (showing) {
    replay_playback_setup(**in.current_replay, setup);
  } else {
    setup.custom_game = in.custom_game ? 1 : 0;
    setup.custom_settings.floor_shrink = current_config.floor_shrink;
    setup.custom_settings.floor_size = current_config.floor_size;
    setup.custom_settings.start_speed = current_config.start_speed;
    setup.custom_settings.speed_increase = current_config.speed_increase;
    setup.custom_settings.gravity = current_config.gravity;
    setup.rejump = current_config.rejump;
    setup.now_seconds = uint32_t(in.now_seconds);
    setup.chosen_seed = in.chosen_seed;
  }
  s.game->options.stars = current_config.stars;
  new_game_hooks hooks;
  hooks.user = &ctx;
  hooks.log = log_line;
  // The play screen's per-game values live in the session's view, which starting play resets.
  hooks.clamp_start_floor = clamp_floor;
  hooks.replay_setup = replay_setup;
  hooks.reset_best_markers = reset_best_markers;
  if (in.chr) hooks.load_character = load_character;
  hooks.set_joystick_flag = set_joystick_flag;
  return new_game_rules(*s.game, setup, hooks);
}

void release_game_character(character &c) { character_free(&c); }
