// The dialog that keeps the last game under a name of the player's choice, opened from the
// after-game menu: its three fields, its notices and the save they lead to (play/replay_save.h).
#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>

#include "base/controls.h"
#include "play/replay_save.h"
#include "replay/replay.h"
#include "ui/popup.h"
#include "ui/screen.h"
#include "ui/text_entry.h"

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
