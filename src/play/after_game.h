// What follows a live game: the after-game menu (play again, watch the game, save it, the
// profile, back) and the dialog that keeps the last game under a name of the player's choice.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/controls.h"
#include "play/replay_core/replay.h"
#include "play/replay_save.h"
#include "ui/menu.h"
#include "ui/popup.h"
#include "ui/screen.h"
#include "ui/text_entry.h"

// ---- The save dialog --------------------------------------------------------------------------

enum save_field : int {
  SAVE_FIELD_NAME = 0,
  SAVE_FIELD_FILE_NAME = 1,
  SAVE_FIELD_COMMENT = 2,
  SAVE_FIELD_SAVE = 3,
  SAVE_FIELD_CANCEL = 4,  // the dialog is over
};

inline constexpr const char *SAVE_DIALOG_TITLE = "SAVE REPLAY";
inline constexpr const char *SAVE_DIALOG_HINT = "(enter to advance)";
inline constexpr const char *SAVE_FAILED = "Failed to save replay.";
inline constexpr const char *SAVE_TEMP_NOT_FOUND = "Temporary file not found.";
inline constexpr const char *SAVE_TEMP_MISMATCH = "Temporary file mismatch.";
inline constexpr const char *SAVE_EXISTS_TITLE = "The file exists.";
inline constexpr const char *SAVE_EXISTS_TEXT = "Do you want to overwrite it?";
inline constexpr const char *SAVE_DONE = "Replay saved.";

// Where the dialog's rows stand: the label's top and the box's top.
struct save_row {
  const char *label;
  int label_y, box_y;
};
inline constexpr save_row SAVE_ROWS[3] = {
    {"Your name:", 194, 209}, {"Filename:", 234, 249}, {"Comment: (optional)", 274, 289}};
inline constexpr int SAVE_FIELD_X = 140;
inline constexpr int SAVE_FIELD_WIDTH = 340;

struct save_dialog_context {
  DATAFILE *data = nullptr;        // the main datafile
  std::string replays_dir;         // ends in "/"
  uint32_t temp_checksum = 0;      // of the last game as the game-over sequence saved it
  std::string profile_name;        // the current profile's name
  bool guest = false;              // the guest profile: the name starts empty
  // The record of the game just played: its results make the proposed file name. May be null.
  const replay *last_game = nullptr;
};

struct save_dialog_state {
  std::string name, file_name, comment;
  int field = SAVE_FIELD_NAME;
  int first_field = SAVE_FIELD_NAME;  // where Tab in the comment and a failed check go back to
  text_entry_state entry;             // the field being typed in
  bool popup_open = false;
  popup_state popup;
  bool asking_overwrite = false;      // the open popup is the overwrite question
  int after_popup = SAVE_FIELD_NAME;  // the field a notice returns to
  std::string path;                   // where the save goes, once checked
  // The last game as a save loaded it from its file (none when that failed); once a save got that
  // far it is the game's record, and the written copy.
  replay_ptr loaded;
  bool reloaded = false;
  bool saved = false;
};

// The dialog as it opens: a guest on the empty name field, anyone else on the file-name field
// with their name filled in.
save_dialog_state save_dialog_open(const save_dialog_context &ctx);

// One tick. True once the dialog is over (Escape in a field, or after "Replay saved.").
bool save_dialog_step(save_dialog_state &s, const save_dialog_context &ctx, const screen_input &in);

// The dialog over the picture it opened on: the panel, the three rows with their texts, the field
// being typed in with its cursor, and the open notice or question.
void draw_save_dialog(const save_dialog_state &s, const save_dialog_context &ctx, BITMAP *under, BITMAP *buffer);

// Runs the dialog over the picture in back_buffer. current_replay is the record of the game just
// played; once a save has loaded the last-game file, the loaded copy (or none) replaces it.
// True when a replay was saved.
bool save_replay_dialog(save_dialog_context ctx, controls &player, controls &menu, replay_ptr &current_replay);

// ---- The after-game menu ----------------------------------------------------------------------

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
