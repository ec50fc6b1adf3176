// play_game: one game from its first frame until control goes back to the caller, around the
// play session. The session defines what a tick does; this loop adds the pacing (one tick per
// drawn frame at 50 Hz, every 4th or 32nd frame drawn while a shown replay fast-forwards, rewinds
// or skips ahead), the drawing, the music and the character's own sounds, the screenshot key, the
// two pause dialogs of a live game, the replay viewer's keys and moves back, and the game-over
// sequence. A live game played to its end leaves the after-game menu to the caller.
//
//   play_session s(play_mode::live);
//   new_game(s, ...);               // play/game_setup.h
//   const play_outcome out = play_game(s, context);
//   if (out.after_game_menu) { ...the after-game menu...; leave_game_over(); }
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "base/controls.h"
#include "play/pause_screen.h"
#include "play/play_context.h"
#include "replay/play_session.h"
#include "replay/replay.h"
#include "ui/screen.h"

struct BITMAP;
struct DATAFILE;
struct character;
struct daily_climb;
struct ghost;
struct message_band;
struct profile;

// What a game left for its caller and for tests.
struct play_outcome {
  // A live game played to its end (not quit): the after-game menu follows over the game-over
  // picture, then leave_game_over().
  bool after_game_menu = false;
  // The game-over band the menu keeps scrolling; none when no panel was shown.
  std::shared_ptr<message_band> band;
  bool quit = false;        // left through the Escape pause or Escape while watching
  int64_t start_time = 0;   // calendar seconds, moved later by every pause and screenshot
  int64_t end_time = 0;     // taken at the tick of death or at a quit; 0 otherwise
  int64_t frames_drawn = 0; // play-screen frames composed by the loop
  int32_t saved_entries = 0;  // a live game: the stream length saved (index + 2)
};

// Runs the game the session was set up for (live or viewing; the replay check has its own
// headless run) and its game-over sequence.
play_outcome play_game(play_session &s, const play_context &ctx);
