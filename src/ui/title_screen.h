// The title screen behind the main menu: layered pictures, the swaying logo, the scrolling
// welcome band, the version and the greeting; each tick it also keeps the menu's option values,
// the settings and the current profile in step.
#pragma once

#include <allegro.h>

#include <functional>
#include <string>

#include "base/config.h"
#include "base/controls.h"
#include "profile/profile.h"
#include "ui/menu.h"
#include "ui/menu_tree.h"
#include "ui/scroller.h"

inline constexpr const char *TITLE_SCROLLER_TEXT =
    "         Witaj w Skyhop!    Pomoz Hopsterowi wspiac sie na niemozliwe wysokosci!      Uzywaj "
    "strzalki do poruszania sie i spacje do skakania. Powodzenia!";
inline constexpr const char *GUEST_GREETING = "Witaj w Skyhop! wybi.rofil w menu profili.         .";

// What the title screen reads and keeps in step. The platform actions can be replaced (tests).
struct title_sources {
  DATAFILE *data = nullptr;       // the main datafile
  config *cfg = nullptr;          // the live settings
  profile *prof = nullptr;        // the current profile
  menu_tree *tree = nullptr;
  menu_style *style = nullptr;
  controls *player = nullptr;     // for the popup after F5
  double *effect_state = nullptr; // effect_random's state; none: the screen's own
  std::function<void(int32_t fullscreen)> apply_display;         // default: apply_display_mode
  std::function<bool(const char *address)> open_browser;         // default: open_web_address
  std::function<void(const char *title, const char *text)> notify;  // default: the popup
  std::function<void()> screenshot;                              // default: back_buffer to a PNG
};

struct title_screen {
  int frame = 0;          // advances every tick
  int logo_variant = 0;   // 0, 1, 2
  scroller band;          // the welcome text along the bottom
  double effect_state = 0;
  bool f1_held = false, f5_held = false;
  bool display_applied = false;  // the display mode was applied for applied_fullscreen
  int32_t applied_fullscreen = 0;
};

// The band's scroller over the full width in the given font.
void title_screen_init(title_screen &t, FONT *scroller_font);

// One tick: counters, logo variant, F1 (a screenshot) and F5 (the maker's page), the band, the
// display mode when its setting changed, and the options copied into the settings and profile.
void title_screen_step(title_screen &t, const title_sources &src, const screen_input &in);

// The picture of the current tick.
void draw_title_screen(const title_screen &t, const title_sources &src, BITMAP *buffer);

// The menu's option values into the settings and the profile and back (sliders, character,
// start floor with its limit, choices, volumes).
void title_sync_settings(const title_sources &src);

// The greeting line for a profile: a fixed text for the guest, else name and rank.
std::string title_greeting(const profile &p);

// The logo's vertical offset in pixels and its tilt in the library's angle units (256 a turn).
int title_logo_offset(int frame);
double title_logo_tilt(int frame);

// A menu background that steps and draws this title screen.
menu_background title_background(title_screen &t, const title_sources &src);
