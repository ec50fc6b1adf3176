// new_game as the shell runs it before every live game and every shown replay: the rules' part
// (settings, seed, map, player) with the game's log lines, the replay record (a fresh recording,
// or the replay to show), the play screen's per-game values, the start-floor clamp, the best
// replay markers, the selected character and the joystick flag.
#pragma once

#include <cstdint>

#include "base/controls.h"
#include "media/character.h"
#include "replay/play_session.h"
#include "replay/replay.h"

struct profile;

struct game_setup_inputs {
  replay_ptr *current_replay = nullptr;  // set: show it; empty: a new recording goes here
  bool custom_game = false;              // a new game under the custom rules of the settings
  profile *prof = nullptr;               // its name goes into a recording; its start floor is clamped
  controls *game_controls = nullptr;     // the joystick flag is set when a joystick is present
  character *chr = nullptr;              // the game's character record, loaded here
  int64_t now_seconds = 0;               // the clock the new game's seed is drawn from
  int32_t chosen_seed = -1;              // a new game on this seed (the daily climb); -1: none
};

// False when the replay record cannot be made or the character's definition does not load; the
// caller then does not run the play loop. The session must be in the mode the inputs ask for:
// live without a current replay, viewing with one.
bool new_game(play_session &s, const game_setup_inputs &in);

// Releases the game's character data (" freeing custom data" is the caller's log line).
void release_game_character(character &c);
