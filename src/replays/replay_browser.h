// The replay browser: the replay files and sub-folders of a folder, the record of the selected
// file, sorting, deleting, opening other folders, and the replay the player chose to watch.
#pragma once

#include <allegro.h>

#include <deque>
#include <functional>
#include <string>

#include "base/controls.h"
#include "replay/replay.h"
#include "replays/replay_list.h"
#include "ui/popup.h"
#include "ui/screen.h"

// The list box holds this many pixels of rows; the visible rows are this over the text height.
inline constexpr int BROWSER_LIST_HEIGHT = 270;
// Ticks between the moves of a held joystick direction.
inline constexpr int BROWSER_JOY_REPEAT = 20;
// The panel's resting top and the positions it slides in from and out to.
inline constexpr int BROWSER_X = 120;
inline constexpr int BROWSER_REST_Y = 25;
inline constexpr int BROWSER_START_Y = 500;
inline constexpr int BROWSER_OUT_TARGET_Y = 510;
// Keys kept waiting between ticks, as the library's key buffer keeps them.
inline constexpr std::size_t BROWSER_KEY_QUEUE = 64;

inline constexpr const char *BROWSER_TITLE = "wybier. powtork.";
inline constexpr const char *BROWSER_PARENT_TEXT = ".. (parent directory)";
inline constexpr const char *BROWSER_DELETE_TITLE = "Really delete replay?";
inline constexpr const char *BROWSER_DELETE_TEXT = "uwaga: It will be gone forever.";
inline constexpr const char *BROWSER_FOLDER_TITLE = "Select a new folder and press OK.";

struct replay_browser_state {
  std::string folder;          // the folder browsed; the caller's replays folder afterwards
  int sort_column = SORT_NAME; // kept by the caller between visits and in skyhop.cfg
  int rows = 1;                // visible rows
  browser_list list;
  int selection = 0, top = 0;
  replay_ptr loaded;           // the selected file's record, read and verified when selected
  std::string loaded_path;     // the file loaded holds; empty for none
  int y = BROWSER_START_Y;     // the panel's top as it slides
  int joy_repeat = 1000;       // a joystick action held at opening waits until it is let go
  int result = 0;              // 0 open, -1 left with Escape, 1 a replay chosen
  bool read_mark = true;       // the next tick lists the folder
  bool sliding_out = false;
  std::deque<int> keys;        // keys waiting, typed or pressed by the joystick: scancode << 8 | ASCII
  bool popup_open = false;     // the delete question
  popup_state popup;
  browser_entry asked;         // the entry the delete question is about
  std::string export_path;     // the replay E asked a video of
};

// The browser as it opens on folder with a list font of the given text height.
replay_browser_state replay_browser_open(const std::string &folder, int sort_column, int text_height);

// What a tick asks of the loop around it.
enum class browser_next {
  go_on,        // draw and wait for the next tick
  pick_folder,  // run the folder selector, then replay_browser_set_folder
  export_video, // make a video of the replay at s.export_path, then browse on
  send_online,  // send the replay at s.export_path to the score server, then browse on
  done,         // leave: s.loaded is the chosen replay, or none after Escape
};

// One tick: the list read when marked, the selected file loaded when the selection moved to it
// (or the list was read again), the joystick's repeat, one waiting key acted on, the slide.
browser_next replay_browser_step(replay_browser_state &s, const screen_input &in);

// Browse another folder from its first entry.
void replay_browser_set_folder(replay_browser_state &s, const std::string &folder);

// The panel at (x0, y0): list, scroll bar, sort mark and the info box of the selected entry with
// its record (none for folders and files that do not load). data is the main datafile.
void draw_replay_browser(BITMAP *bitmap, DATAFILE *data, const replay *record, const browser_list &list,
                         int selection, int top, int rows, int sort_column, int x0, int y0);

// The whole picture of a tick: the screen the browser opened over, darkened as the panel slides
// in, the panel, and the delete question when it is open.
void draw_replay_browser_screen(const replay_browser_state &s, BITMAP *snapshot, BITMAP *buffer, DATAFILE *data);

// The folder part of a path the folder selector gave: its file name removed, the separator kept.
std::string folder_of_selected_path(const std::string &path);

// The key that makes a video of the selected replay (into videos/ among the player's files).
inline constexpr int BROWSER_EXPORT_KEY = KEY_E;
// The key that sends the selected replay to the score server ("Wyslij").
inline constexpr int BROWSER_SEND_KEY = KEY_W;

struct replay_browser_context {
  DATAFILE *data = nullptr;          // the main datafile
  controls *player = nullptr;        // the game controls: their joystick moves the selection
  controls *menu = nullptr;          // the menu controls: the delete question's answers
  // Makes a video of the replay file at this path, on a screen of its own. Empty: E does nothing.
  std::function<void(const std::string &replay_path)> export_replay;
  // Sends the replay file at this path to the score server and tells the answer. Empty: W does nothing.
  std::function<void(const std::string &replay_path)> send_replay;
};

// Runs the browser over the picture in back_buffer until Escape or a chosen replay. folder (the
// replays folder) and sort_column are read and written back: a folder opened in the browser is
// the replays folder afterwards. Returns the chosen replay, owned by the caller, or none.
replay_ptr replay_browser(const replay_browser_context &ctx, std::string &folder, int &sort_column);
