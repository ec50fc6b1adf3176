// The game-over sequence on screen, after the play loop: the records of the game (play/game_over.h),
// the panel sliding in with the high-score entry, the message band, the rank-up picture, the
// start-floor notice, the settings file, and the after-game menu of a live game. A shown replay
// gets the panel only; a game quit from the pause gets the records only.
#pragma once

#include <cstdint>
#include <string>

#include "media/game_sound.h"
#include "play/game_over.h"
#include "play/game_over_draw.h"
#include "play/play_loop.h"
#include "ui/scroller.h"

// The one-line message at the top of the game-over screen; the after-game menu keeps scrolling
// it. An empty text: no band.
extern scroller message_band;
extern std::string message_band_text;
// The band as draw_message_band moves and draws it.
band_scroller message_band_view();

// Set while the after-game menu runs: screens that restart the menu music when the window
// regains the focus leave it alone then.
extern int after_game_menu_active;

struct game_over_inputs {
  finished_game finished;
  int old_rank = 0;         // taken before the game
  int old_start_level = 0;  // the profile's best floor / 100 before the game
  game_music *music = nullptr;
};

// Runs the sequence; returns play_game's result.
int game_over_sequence(play_session &s, const play_context &ctx, game_over_inputs &in);

// One tick of the game-over screens before drawing: the death fall's impact, the particles, the
// hurry-up sign. Plays the impact through the character's sounds.
void game_over_tick(game_state &g, const character *chr);

// The start-floor notice is shown when the game reached a level (floor / 100) above the old one
// and below 10.
bool shows_start_floor_notice(int32_t floor, int old_start_level);
