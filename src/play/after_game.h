// What follows a live game: the after-game menu (play again, watch the game, save it with the
// save dialog, the profile, back).
#pragma once

#include <allegro.h>

#include <functional>

#include "base/controls.h"
#include "play/replay_core/replay.h"
#include "play/save_dialog.h"
#include "ui/menu.h"

struct after_game_context {
  DATAFILE *data = nullptr;
  menu_item *menu = nullptr;       // the after-game table of the menu tree
  menu_style *style = nullptr;
  controls *player = nullptr;
  save_dialog_context save;        // what the save dialog needs (its last_game is current_replay)
  replay_ptr *current_replay = nullptr;  // the game just played, as the caller owns it
  // The band of the game-over screen over the darkened picture, when it has a text; may be empty.
  std::function<void(BITMAP *)> draw_band;
  std::function<void()> step_band;
  // "Powtorka": load the last game and watch it, then come back. Empty: nothing happens.
  std::function<void()> watch_last_game;
  // "Zobacz Profil": the profile view. Empty: nothing happens.
  std::function<void()> view_profile;
};

inline constexpr int AFTER_GAME_MENU_X = 180;
inline constexpr int AFTER_GAME_MENU_Y = 160;

// The menu's background: the game-over picture with every pixel of an even row or column made
// black, the menu panel, and the band.
void draw_after_game_background(BITMAP *buffer, BITMAP *game_over_picture, DATAFILE *data,
                                const std::function<void(BITMAP *)> &draw_band);

// Runs the menu over the game-over picture in back_buffer. 1: play again; 0: back to the main menu.
int after_game_menu(const after_game_context &ctx);
