// The game-over sequence on screen, after the play loop: the records of the game (play/game_records.h),
// the panel sliding in with the high-score entry, the message band, the rank-up picture, the
// start-floor notice, skyhop.cfg, and the after-game menu of a live game. A shown replay
// gets the panel only; a game quit from the pause gets the records only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/game_sound.h"
#include "play/game_records.h"
#include "play/game_over_draw.h"
#include "play/play_context.h"
#include "play/play_screen.h"
#include "replay/play_session.h"
#include "ui/initials_entry.h"
#include "ui/scroller.h"
#include "ui/screen.h"

// The one-line message at the top of the game-over screen, chosen once the panel stops; the
// after-game menu keeps scrolling it. An empty text: no band. The scroller reads the text where
// it stands, so the band stays where it was made (shared between the panel and the menu).
struct message_band {
  scroller scroll;
  std::string text;
};
// The band as message_band_step moves it and draw_message_band draws it.
band_scroller message_band_view(message_band &band);

struct game_over_inputs {
  finished_game finished;
  int old_rank = 0;         // taken before the game
  int old_start_level = 0;  // the profile's best floor / 100 before the game
  game_music *music = nullptr;
  uint64_t online_ticket = 0;  // the run's upload, when it was sent
};

struct game_over_result {
  // A live game played to its end: the after-game menu follows over the game-over picture still
  // on the screen, and leave_game_over() after it.
  bool after_game_menu = false;
  std::shared_ptr<message_band> band;  // the band the panel chose; none when no panel was shown
};

// Runs the sequence.
game_over_result game_over_sequence(play_session &s, const play_context &ctx, game_over_inputs &in);
// The last of a live game's sequence once the after-game menu has left: the leaving sound and a
// black screen.
void leave_game_over();

// One tick of the game-over screens before drawing: the death fall's impact, the particles, the
// hurry-up sign. Plays the impact through the character's sounds.
void game_over_tick(game_state &g, const character *chr);

// ---- The game-over panel as a screen --------------------------------------------------------

// The panel slides up from below the screen over the finished game, then holds the results (with
// the guest's initials, the rank-up picture and the message band) until a key, or the initials,
// close it. The steps move the finished game on (the death fall's impact, the particles, the
// shake); drawing changes nothing.
struct panel_screen {
  game_state *game = nullptr;  // the finished game and its view, moved on by the steps
  play_view *view = nullptr;
  const character *chr = nullptr;
  play_screen_sources sources;
  BITMAP *panel = nullptr;       // the panel image
  BITMAP *rank_image = nullptr;  // the new rank's picture
  game_over_results results;
  band_choice_input band;        // what chooses the band's text once the panel stops
  std::string extra_line;        // a daily climb's line under the results; empty: none
  bool live_standard = false;
  bool initials = false;
  bool rank_up = false;

  bool sliding = true;
  float slide_y = 480.0f;
  int panel_y = 0;
  int band_y = -20;
  int rank_y = 580;
  int countdown = 20;
  initials_state entry;
  std::shared_ptr<message_band> band_shown = std::make_shared<message_band>();
  int shake_offset = -1;   // rows this frame moves up for the impact's shake; -1 none
  bool f1_held = false;
  bool screenshot = false; // this step asks for a picture of the screen
  uint64_t online_ticket = 0;  // the run's upload while its answer is awaited
  bool online_daily = false;
  std::string band_local;      // the band's own text, before the server's line joins it
  std::string online_line;     // the server's answer in words, once it came
};

// One tick of the panel; done once it has closed.
screen_next panel_step(panel_screen &p, const screen_input &in);
// The game's last picture, the panel and what goes with it.
void draw_panel_screen(const panel_screen &p, BITMAP *bitmap);

// The panel as a shown replay opens it once the game is over (no profile, so no places, no
// initials, no rank-up), with the sound it starts with. A video of the replay steps it with no
// input, as a viewer who waits.
panel_screen shown_replay_panel(play_session &s, DATAFILE *data, character *chr,
                                const play_screen_sources &sources);

// The start-floor notice: a still picture until Escape, Enter or Space is pressed (after the
// keys held when it opened have gone).
struct notice_screen {
  int phase = 0;  // 0: waiting for the held keys to go; 1: for a key
  bool drawn = false;
  bitmap_owner picture;
};
notice_screen start_floor_notice_screen(DATAFILE *data);
screen_next notice_step(notice_screen &n, const screen_input &in);
void draw_notice(const notice_screen &n, BITMAP *bitmap);

// The start-floor notice is shown when the game reached a level (floor / 100) above the old one
// and below 10.
bool shows_start_floor_notice(int32_t floor, int old_start_level);
