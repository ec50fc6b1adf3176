// The first-run dialog: a new player is asked for a profile name before the main menu; Escape
// leaves them on the guest profile.
#pragma once

#include <allegro.h>

#include <functional>
#include <string>

#include "base/config.h"
#include "profile/profile.h"
#include "ui/popup.h"
#include "ui/profile_chooser.h"
#include "ui/screen.h"
#include "ui/text_entry.h"

struct first_run_state {
  bitmap_owner background;  // the title screen as it was
  text_entry_state entry;   // the name typed so far, kept from pass to pass
  enum class phase { naming, telling, done } at = phase::naming;
  popup_state popup;
  bool finish_after_popup = false;
  profile_ptr chosen;       // the created profile, or the guest after Escape
};

first_run_state first_run_open(BITMAP *under, DATAFILE *data);

// One tick: the text entry, then the popups. Creating and loading profiles happen here. True
// when the dialog is over; s.chosen is then the profile to use (null only if even the guest
// could not be loaded or created).
bool first_run_step(first_run_state &s, const screen_input &in, const profile_screen_env &env);

// The darkened title, the welcome panel with its texts and the name field; a popup on top.
void draw_first_run(const first_run_state &s, BITMAP *buffer, DATAFILE *data);

// Runs the dialog over the picture in back_buffer. The chosen profile becomes `current` with the
// guest's settings applied when it is the guest; its name is remembered as the last profile and
// the profile list rebuilt. The name goes into cfg and save_config runs (when given) as soon as the
// profile is made, before the popup that greets it: a game lost while the popup is up must not
// ask for the name again and then find it taken.
void first_run_dialog(profile_ptr &current, config &cfg, std::vector<std::string> &list, const profile_screen_env &env,
                      const std::function<void()> &save_config = {});
