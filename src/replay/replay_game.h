// How a replay meets a game: the replay step as the tick's input hook, starting a recording or
// a playback in a new game, and the results a finished game writes into its replay.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "replay/replay.h"

// The replay step's state for one game: the record, whether it records or plays back, and the
// position in its stream.
struct replay_driver {
  replay *rec = nullptr;
  bool recording = false;
  int32_t index = 0;
  int32_t used = 0;                 // playback: ticks of entry index - 1 already presented
  uint8_t before_stream_flags = 0;  // playback: what the two ticks before the stream present
};

// simulation_tick's input hook (user = replay_driver*). Recording stores the live flags and
// leaves them as they are; playback replaces them with the recorded ones.
//
// Playback runs two ticks behind the live game, and those two extra ticks at the start must not
// change anything. They present no input, which holds for every rule but one: with rejump off,
// a jump held from the game's first tick must be released before it counts, and two ticks
// without it would release it. So when rejump is off and the first live tick held jump, the
// two ticks present the jump alone (it cannot start a jump then; it only keeps the latch).
void replay_input_step(void *user, const game_state &game, uint8_t *flags);

// Points the game's input hook at the driver.
void attach_replay(game_state &g, replay_driver &driver);

// A new game's replay set-up once its settings and seed are fixed: a recording gets a fresh
// record holding the player's name, the five settings and the seed; false when no memory.
bool replay_start_recording(replay_ptr &out, const game_state &g, const char *player_name);

// The six rules settings a replay's game is played with.
game_settings replay_game_settings(const replay &r);

// The settings and seed a replay's game is played with.
struct new_game_setup;
void replay_playback_setup(const replay &r, new_game_setup &setup);

// Writes a finished live game's results and its rejump setting into the replay header.
void replay_store_results(replay &r, const game_state &g);
