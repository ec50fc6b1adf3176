// What a game is played with, handed in by the shell: the play loop and the game-over sequence
// both read it, and neither needs the other's header for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/controls.h"
#include "replay/replay.h"

struct DATAFILE;
struct character;
struct daily_climb;
struct ghost;
struct profile;

// What a game is played with, handed in by the shell.
struct play_context {
  DATAFILE *data = nullptr;           // the main datafile: images and fonts
  character *chr = nullptr;           // the game's loaded character: frames and sounds
  controls *game_controls = nullptr;  // the player's keys; a shown replay's viewer reads a copy
  replay *rec = nullptr;              // the recording of a live game, or the replay shown
  profile *prof = nullptr;            // the current profile
  std::string replays_dir;            // where the last game and the best replays go
  int32_t stars = 0;                  // the stars setting
  // A daily climb: counted as a custom-rules game, kept in the day's folder, one more panel line.
  daily_climb *daily = nullptr;
  // The ghost raced in a daily climb, stepped once per live tick and drawn in the shaft.
  ghost *race_ghost = nullptr;

  // A popup with a title and a second line (the last game could not be saved). Empty: none.
  std::function<void(const char *title, const char *text)> notify;
  // Writes skyhop.cfg, the config record and the high-score tables, logging a failure itself.
  std::function<bool()> save_config_file;
  // Calendar seconds (the play time); empty: time().
  int64_t (*now)() = nullptr;
  // The clocks of the timing samples; empty: the real ones.
  timing_clocks (*clocks)() = nullptr;
};
