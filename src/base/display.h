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

// On a large desktop the window shows the 640x480 picture enlarged by a whole factor, each pixel
// a square block, so the game is not a stamp in a corner of a big monitor. Everything is still
// composed, saved and tested at 640x480; only the copy into the window is enlarged. Full screen
// is always 640x480 at factor 1.
inline constexpr int MAX_WINDOW_SCALE = 3;
// The environment variable that turns the enlargement off ("1") or fixes its factor ("2", "3").
inline constexpr const char *WINDOW_SCALE_VARIABLE = "SKYHOP_SCALE";

// The factor the display uses now: 1 in full screen, without a display and on small desktops.
extern int window_scale;

// What the window manager adds around a window, at most, as far as the choice of factor goes: a
// title bar and a bottom edge, and a border left and right. Used against the work area, which
// does not count them.
inline constexpr int FRAME_ALLOWANCE_W = 16;
inline constexpr int FRAME_ALLOWANCE_H = 48;
// Kept free of a desktop whose window manager names no work area: panels and the title bar.
inline constexpr int DESKTOP_MARGIN = 80;

// The factor of a window: the player's setting when it is a whole number from 1 to
// MAX_WINDOW_SCALE, else the largest factor at which the window with its frame fits. The room is
// the work area (work_w x work_h, as the window manager announces it; not above 0 when it
// announces none) less FRAME_ALLOWANCE, and never more than the desktop; without a work area, the
// desktop less DESKTOP_MARGIN each way. 1 when nothing is known (sizes not above 0).
int choose_window_scale(int desktop_w, int desktop_h, int work_w, int work_h, const char *setting);

// Copies the top-left 640x480 of picture into target enlarged scale times (target at least
// 640*scale x 480*scale), every pixel becoming a scale x scale block: no blending, no blur.
void enlarge_picture(BITMAP *picture, BITMAP *target, int scale);

// Makes the shown picture (black) once a mode is set; set_display does it.
void make_shown_picture();

// The 640x480 picture the display shows now, kept in memory; empty without a display. Start-up
// draws its loading screen here and shows it; the fade to black starts from it.
BITMAP *shown_picture();

// Puts a 640x480 picture into the window (enlarged by window_scale) or on the full screen, and
// keeps it as the shown picture. Does nothing without a display, and nothing when the picture is
// the same as the one on the screen (the shown picture itself is always put up again: its
// callers drew into it).
void show_picture(BITMAP *picture);

// True while show_picture is inside the library's copy to the display. Once the display is lost, a
// copy that stays under way is stuck on a lock of the library's X driver and will not return.
bool picture_copy_under_way();

// Frees the shown picture and its enlarged copy; called by the shutdown before the library goes.
void release_display_pictures();
