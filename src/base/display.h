// The 640x480 16-bit display, in a window or full screen, and the switch between the two.
#pragma once

#include <cstdint>

struct BITMAP;

// The 640x480 memory bitmap every screen is composed in before it is presented.
extern BITMAP *back_buffer;

// 1 while the display is a window, 0 while it is full screen, -1 before the first display.
extern int is_windowed;

// The maker's page, named in the message shown when the library gives no screen.
inline constexpr const char *MAKER_WEB_PAGE = "https://skyhop.example.org";

// Start-up display set-up. fullscreen is the settings value: 0 asks for a window, anything else
// for full screen. When no window can be opened it falls back to full screen and sets
// fullscreen to -1, so the saved settings go straight to full screen next time. On failure it
// switches to text mode, tells the player and returns false.
bool set_display(int32_t &fullscreen);

// The focus part of start-up: display-switch mode by the fullscreen setting, then the focus
// callbacks. The game keeps running without the focus in both modes.
void set_focus_modes(int32_t fullscreen);

// Brings the display in line with the fullscreen setting after the options changed it. Does
// nothing when the display already matches. If the new mode cannot be set the previous one is
// restored, so the game keeps a picture.
void apply_display_mode(int32_t fullscreen);
