// The profile chooser behind "Zmien Profil": the list of profiles with creating a new one,
// loading another and deleting one; and the change-profile command around it.
#pragma once

#include <allegro.h>

#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/controls.h"
#include "profile/profile.h"
#include "ui/popup.h"
#include "ui/screen.h"
#include "ui/text_entry.h"

// What the profile screens work with.
struct profile_screen_env {
  DATAFILE *data = nullptr;    // the main datafile
  controls *player = nullptr;  // the live key bindings: read for the joystick; a loaded or created
                               // profile's bindings replace them
  controls *menu = nullptr;    // the menu controls, for the popups' keys
  // Shows a message the player must acknowledge (a failed save); may be empty.
  std::function<void(const char *title, const char *text)> tell;
};

inline constexpr int CHOOSER_ROWS = 16;       // rows the list shows at once
inline constexpr int CHOOSER_X = 140;
inline constexpr int CHOOSER_REST = 50;       // the panel's top once slid in
inline constexpr int CHOOSER_OUTSIDE = 500;
inline constexpr int CHOOSER_JOY_REPEAT = 20;  // ticks between key presses made from the joystick

struct profile_chooser_state {
  bitmap_owner background;            // the picture the chooser opened over
  std::vector<std::string> *list = nullptr;  // slot 0 creates; rebuilt after a deletion
  std::string current;                // name of the profile in use ("" for none)
  int selected = 0;
  int first = 0;                      // first visible slot
  int y = CHOOSER_OUTSIDE;
  int joy_timer = 0;
  enum class phase { list, naming, telling, asking, changed, sliding_out, closed } at = phase::list;
  text_entry_state entry;             // the new profile's name while naming
  popup_state popup;                  // while telling, asking or changed
  bool finish_after_popup = false;    // the popup told of a created profile: the chooser ends
  std::string to_delete;
  profile_ptr chosen;                 // the profile to change to, once loaded or created
  // Keys typed or made from the joystick, not yet read: one is read per tick.
  std::vector<int32_t> waiting;
};

// A chooser over a copy of `under`, the selection on slot 0.
profile_chooser_state profile_chooser_open(BITMAP *under, const char *current_name, std::vector<std::string> &list,
                                           DATAFILE *data);

// One tick. Creating, loading and deleting happen here, through the profile files in the working
// folder. True once the chooser has slid out; then s.chosen holds the new profile or nothing.
bool profile_chooser_step(profile_chooser_state &s, const screen_input &in, const profile_screen_env &env);

// The list panel at (x, y) on the darkened background, and whatever dialog or popup is open.
void draw_profile_chooser(const profile_chooser_state &s, BITMAP *buffer, DATAFILE *data);
void draw_profile_list(const profile_chooser_state &s, BITMAP *buffer, DATAFILE *data, int x, int y);

// The name dialog of "CREATE NEW PROFILE" with its text entry.
void draw_profile_name_dialog(const text_entry_state &entry, BITMAP *buffer, DATAFILE *data);

// Runs the chooser over the picture in back_buffer. Returns the newly loaded or created
// profile, or nothing when the player left without a change.
profile_ptr profile_chooser(const char *current_name, std::vector<std::string> &list, const profile_screen_env &env);

// "Zmien Profil": saves the current profile with the live options (a failure is told through
// env.tell before the chooser opens), runs the chooser, and on a
// change makes the new profile current, remembers it as the last profile, applies its settings,
// saves the settings file (save_settings) and rebuilds the list. True when the profile changed.
bool change_profile(profile_ptr &current, config &cfg, std::vector<std::string> &list, const profile_screen_env &env,
                    const std::function<void()> &save_settings);
