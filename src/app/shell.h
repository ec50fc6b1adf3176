// What lives for the whole run, created by init_game and released by uninit_game, and the start-up
// and shutdown sequences themselves. Only the shell names these; the screens and the play loop
// are handed what they need.
#pragma once

#include <allegro.h>

#include <memory>
#include <string>

#include "base/controls.h"
#include "game/game_state.h"
#include "media/character.h"
#include "play/replay_core/check_command.h"
#include "play/replay_core/replay.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/title_screen.h"

struct game_shell {
  int init_ok = 0;         // start-up finished; only then does the shutdown save anything
  int error_reported = 0;  // the command line already told the player what went wrong
  bool start_cut_short = false;  // start-up stopped early on a close request: no failure
  DATAFILE *main_datafile = nullptr;
  std::unique_ptr<game_state> game;  // the player record and the rest of a game, reused by every game
  controls game_controls{};
  replay_ptr current_replay;  // named on the command line or chosen in the replay browser
  std::string replay_name;    // its file name without the folder
  check_arguments check;   // the replay check's files and report switches
  std::unique_ptr<menu_tree> menus;  // every menu table and the option values they change
  menu_style style;        // the look and keys every menu shares
  title_screen title;      // the picture behind the main menu
  character game_character;  // the character of the game being played; empty between games
  bool sound_installed = false;
  bool library_down = false;  // the game library has been shut down
};
extern game_shell shell;

// The start-up sequence: true when the game can run (also the replay check's short start). False
// with start_cut_short set when a close was requested while loading.
bool init_game(int argc, char **argv);
// The shutdown sequence: saves the settings file and the profile only after a complete start-up,
// then releases whatever exists; safe after any failure and twice.
void uninit_game();

// One step of the loading bar under the logo: it grows from the middle outward and shows the
// newest log line. Nothing in the replay check.
void loader_bar_step();
// The same into any bitmap, for step n (0 for the first), with the line under it.
void draw_loader_bar(BITMAP *bitmap, int n, const char *line);
// Steps drawn so far in this run.
extern int loader_bar_steps;

// The loading screen stays up to 150 ticks after the timers started, one bar step every 10
// ticks, unless a key ends it at once.
struct loading_hold_clock {
  int (*now)() = nullptr;            // ticks since the timers started
  bool (*key_pressed)() = nullptr;   // a key is waiting in the buffer
  void (*rest)() = nullptr;          // sleeps until the next tick
};
// Returns the number of bar steps drawn.
int hold_loading_screen(const loading_hold_clock &clock);
