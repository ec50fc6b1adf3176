// The menu engine: every menu of the game is a static table of menu_item records, and one engine
// draws it, moves its cursor, changes option values in place, descends into sub-menus and hands
// every code that leaves the menu back to its caller.
#pragma once

#include <allegro.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/controls.h"
#include "ui/popup.h"
#include "ui/screen.h"

enum menu_flag : int32_t {
  MENU_SELECTED = 1,      // the cursor is on this item
  MENU_SLIDER = 2,        // value: menu_slider
  MENU_TOGGLE = 4,        // value: int32_t, 0 off, anything else on
  MENU_CHOICE = 8,        // value: menu_choice
  MENU_START_FLOOR = 16,  // value: menu_start_floor
  MENU_CHARACTER = 32,    // value: menu_character
  MENU_KEY = 64,          // value: int32_t, a scancode inside a controls record
  MENU_LAST = 128,        // last item of the table
};

enum command_code : int32_t {
  CMD_NONE = 0,
  CMD_PLAY_CLASSIC = 101,
  CMD_SUBMENU = 103,
  CMD_INSTRUCTIONS = 104,
  CMD_HISCORES = 105,
  CMD_EXIT = 107,
  CMD_BACK = 108,
  CMD_SLIDER_UP = 109,
  CMD_SLIDER_DOWN = 110,
  CMD_CHOICE_PREV = 111,
  CMD_CHOICE_NEXT = 112,
  CMD_TOGGLE = 113,
  CMD_BIND_KEY = 114,
  CMD_START_FLOOR_DOWN = 118,
  CMD_START_FLOOR_UP = 119,
  CMD_CHARACTER_PREV = 120,
  CMD_CHARACTER_NEXT = 121,
  CMD_REPLAYS = 122,
  CMD_SAVE_REPLAY = 123,
  CMD_VIEW_REPLAY = 124,
  CMD_VIEW_PROFILE = 131,
  CMD_CHANGE_PROFILE = 132,
  CMD_PLAY_CUSTOM = 133,
  CMD_PLAY_DAILY = 134,
  CMD_ONLINE_ADDRESS = 135,
};

// Value records an item points at; the kind follows from the item's flags.
struct menu_slider {
  int32_t value, min, max, step;
};
inline constexpr int MENU_CHOICE_MAX = 8;
struct menu_choice {
  int32_t index, count;
  std::array<const char *, MENU_CHOICE_MAX> texts;
};
struct menu_start_floor {
  int32_t floor, max;
};
struct menu_character {
  int32_t index, max_index;
  BITMAP *preview;   // the chosen character's picture; not owned
  PALETTE palette;   // its 256-colour palette, for the preview
};

inline constexpr int MENU_TEXT_SIZE = 128;
struct menu_item {
  char text[MENU_TEXT_SIZE];
  int32_t action, left_action, right_action, flags;
  void *value;  // a value record as the flags say, or a sub-menu's first item
};

// An item with its label copied (bounded) into the fixed text field.
menu_item make_menu_item(const char *text, int32_t action, int32_t left_action, int32_t right_action,
                         int32_t flags, void *value = nullptr);

// The drawing style and navigation record shared by all menus.
struct menu_style {
  FONT *font = nullptr;       // the menu font
  int line_height = 0;        // measured each time a menu is entered
  controls menu_controls{};   // default keys (and the joystick when present) for navigation
  BITMAP *cursor = nullptr;   // the cursor picture
  int last_index = 0;         // item to select when a menu is entered; updated every step
  DATAFILE *data = nullptr;   // the main datafile: start-floor tiles, notice panel
  int tiles = 0;              // first of the three tile pictures of the chosen start floor
};

// Number of items up to and including the one with MENU_LAST.
int menu_count(const menu_item *menu);
// Index of the item with MENU_SELECTED, or 0.
int menu_selected(const menu_item *menu);
// Clears MENU_SELECTED everywhere and sets it on item `index`.
void menu_select(menu_item *menu, int index);

// The label as shown: slider bars, choice text, "TAK"/"NO", key name.
std::string format_menu_item(const menu_item &item);
// Name of a key of the library's scancode table; "undefined" for codes it does not name.
std::string key_name(int code);

// The whole menu at (x, y): item k at column x + x_step * k, row y + (line_height - 12) * k.
void draw_menu(BITMAP *buffer, const menu_item *menu, const menu_style &style, int x, int y, int x_step);

// The key-capture notice over a picture: darkened, the notice panel and the text.
void draw_notice(BITMAP *buffer, const menu_style &style, const char *text);

// One navigation step. in is null while input is not armed (then it only reports the value).
// Returns the command code (0 for none) and sets *out_value to the selected item's value.
int menu_step(menu_item *menu, menu_style &style, const screen_input *in, void **out_value);

// Carries out a code the engine handles inside on a value record; false for other codes.
bool menu_apply_inside(int code, void *value);

// What draws behind a menu: the title screen for the main menu, a screen's own picture else.
struct menu_background {
  std::function<void(const screen_input &)> step;  // may be empty
  std::function<void(BITMAP *)> draw;              // empty: a cleared buffer
};

// handle_menu as a state record: the stack of open menus, input arming and repeat, and the
// modal key capture and popup.
struct menu_session {
  std::vector<menu_item *> levels;  // open menus, the innermost last
  menu_style *style = nullptr;
  menu_background background;
  int x = 0, y = 0, x_step = 0;
  bool armed = false;  // a held input at entry waits out one repeat before it acts
  int repeat = 0;
  // Key capture: the item whose key is being chosen, and the keys held when it started.
  menu_item *capturing = nullptr;
  std::bitset<tick_keys::SCANCODES> stale_keys;
  // The popup for a code nobody handles, or one a hook opens.
  bool popup_open = false;
  popup_state popup;
  // The sub-menu the last step went back from, or null.
  const menu_item *left = nullptr;
};

// Ticks between the actions of a held input.
inline constexpr int MENU_REPEAT_TICKS = 40;

// Opens a session on `menu` as handle_menu enters it: the cursor on the style's last index.
void menu_session_begin(menu_session &s, menu_item *menu, menu_style &style, menu_background background,
                        int x, int y, int x_step);

// One tick. Returns 0 while the menu goes on, else the code it returns to its caller. Asks the
// loop to clear the key state when a key capture starts or ends.
int menu_session_step(menu_session &s, const screen_input &in, screen_next *next = nullptr);

// The background, the innermost menu, and the notice or popup when one is open.
void draw_menu_session(const menu_session &s, BITMAP *buffer);

// Codes the caller carries out while the menu stays open (the profile view and change); the
// menu goes on after the hook returns. Without a hook such a code is returned like the others.
struct menu_hooks {
  std::function<void()> view_profile;
  std::function<void()> change_profile;
  std::function<void()> online_address;  // "Adres Serwera": the address typed, back in the same menu
  // Called after a step that went back from a sub-menu, with that menu; may open s.popup.
  std::function<void(const menu_item *left, menu_session &s)> left_menu;
  bool follow_music = true;  // restart or stop the menu music as the window's focus comes and goes
};

// Runs a menu until it returns a code: the loop of the whole game's menus.
int handle_menu(menu_item *menu, menu_style &style, controls &player_controls, menu_background background,
                int x, int y, int x_step, const menu_hooks &hooks = {});
