/*
 * Prepares the session's game_state for a new game, either from a shown replay's own settings or
 * from the current configuration for a live one. It then applies the settings, starts the
 * recording once the seed exists and clears the new-record flags. After that it builds the map
 * and, outside check mode, loads the selected character.
 */
#include "play/game_setup.h"

#include <cstring>

#include "base/config.h"
#include "base/input.h"
#include "base/log.h"
#include "game/new_game.h"
#include "play/game_records.h"
#include "play/play_screen.h"
#include "profile/profile.h"
#include "profile/rank.h"
#include "replay/replay_game.h"

namespace {

// The selected character, its frames and sounds; false when its definition does not load.
bool load_character(character &chr) {
  // Freed first so that a second load never stacks on the frames and sounds of the last one.
  character_free(&chr);
  if (character_count <= 0 || !characters) return false;
  int index = character_selected;
  // An out-of-range selection falls back to the first character.
  if (index < 0 || index >= character_count) index = 0;
  const character_entry &entry = characters[index];
  log_msg(" loading custom character: %s", entry.name);
  character_init(&chr, entry.name, entry.uses_datafile);
  if (!character_load_frames(&chr)) return false;
  character_load_sounds(&chr);
  return true;
}

}  // namespace

bool new_game(play_session &s, const game_setup_inputs &in) {
  new_game_setup setup;
  // A replay is shown only when both the pointer and the replay it points to exist.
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
  game_state &g = *s.game;
  g.options.stars = current_config.stars;
  // Check mode is read from the game's existing options, not from the setup.
  const bool check = g.options.check_mode != 0;

  log_msg(" init new game");
  if (!check && in.prof) clamp_start_floor(*in.prof);
  new_game_settings(g, setup);
  log_msg(g.recording ? " setting up for replay recording" : " preparing to show replay");
  // A recording's record once the seed is known (a shown replay's panel starts with the view).
  if (g.recording && !replay_start_recording(*in.current_replay, g, in.prof ? in.prof->name : nullptr)) {
    log_msg("  *** could not reserve memory for the replay");
    return false;
  }
  clear_new_record_flags();

  log_msg(" creating map layout");
  new_game_map(g);
  // Check mode ends here, with no character and no joystick change.
  if (check) return true;
  // The play screen's per-game values live in the session's view, which starting play resets.
  if (in.chr) {
    if (!load_character(*in.chr)) return false;
    log_msg(" cc done");
  }
  // A present joystick always turns joystick use on for the game's controls.
  if (joystick_present && in.game_controls) in.game_controls->use_joystick = 1;
  return true;
}

void release_game_character(character &c) { character_free(&c); }
