// What lives for the whole run, created by init_game and released by uninit_game (app/startup.h).
// Only the shell names these; the screens and the play loop are handed what they need.
#pragma once

#include <allegro.h>

#include <memory>
#include <string>

#include "base/controls.h"
#include "check/check_command.h"
#include "media/character.h"
#include "replay/replay.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/title_screen.h"

struct game_shell {
  int init_ok = 0;         // start-up finished; only then does the shutdown save anything
  int error_reported = 0;  // the command line already told the player what went wrong
  bool start_cut_short = false;  // start-up stopped early on a close request: no failure
  DATAFILE *main_datafile = nullptr;
  double effect_random_state = 0;  // the title screen's sparkles, seeded at start-up
  controls game_controls{};
  replay_ptr current_replay;  // named on the command line or chosen in the replay browser
  check_arguments check;   // the replay check's files and report switches
  std::unique_ptr<menu_tree> menus;  // every menu table and the option values they change
  menu_style style;        // the look and keys every menu shares
  title_screen title;      // the picture behind the main menu
  character game_character;  // the character of the game being played; empty between games
  bool sound_installed = false;
  bool library_down = false;  // the game library has been shut down
};
extern game_shell shell;
