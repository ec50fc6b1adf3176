// What follows a live game: the after-game menu (play again, watch the game, save it with the
// save dialog, the profile, back).
#pragma once

#include <allegro.h>

#include <functional>

#include "base/controls.h"
#include "play/save_dialog.h"
#include "replay/replay.h"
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
  BITMAP *game_over_picture = nullptr;  // the screen as the game-over sequence left it
  // "Zobacz Profil": the profile view. Empty: nothing happens.
  std::function<void()> view_profile;
};

inline constexpr int AFTER_GAME_MENU_X = 180;
inline constexpr int AFTER_GAME_MENU_Y = 160;

// The menu's background: the game-over picture with every pixel of an even row or column made
// black, the menu panel, and the band.
void draw_after_game_background(BITMAP *buffer, BITMAP *game_over_picture, DATAFILE *data,
                                const std::function<void(BITMAP *)> &draw_band);

enum class after_game_choice { play_again, watch_last_game, back };

// Runs the menu over the game-over picture until a choice leaves it: play again, watch the last
// game ("Powtorka": the caller shows it and opens the menu again) or back to the main menu (also
// on a close request). Saving and the profile view run inside.
after_game_choice after_game_menu(const after_game_context &ctx);
