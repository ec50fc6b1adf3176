// The X desktop around the game's window: the room the window manager leaves for windows, and the
// class name and icon by which a taskbar matches the window with the game's launcher. Nothing
// here does anything without an X display, so the check and the headless tests pass through.
#pragma once

#include <vector>

// The class name of the game's window (both parts of WM_CLASS); the desktop entry's
// StartupWMClass names the same.
inline constexpr const char *WINDOW_CLASS = "skyhop";

// Before the game library starts: its X driver makes the top-level window while it starts up and
// takes the class name and the icon from here at that moment.
void prepare_game_window();

// Once the library runs on X: the icon again as _NET_WM_ICON, the form today's taskbars read
// (the library sets only the old WM_HINTS picture), and the window's process as _NET_WM_PID.
void set_window_icon();

// The work area of the current desktop (the screen less panels and docks) as the window manager
// announces it in _NET_WORKAREA on the root window. False without an X display or without such
// an announcement; then width and height are left alone.
bool desktop_work_area(int &width, int &height);

// The size of the current desktop's work area from the two properties as they were read: area
// holds x, y, width and height for each desktop, current the current desktop's number (empty
// when none is named: the first one). False, with width and height left alone, when there is no
// such area or its size is not a sane one.
bool pick_work_area(const std::vector<long> &area, const std::vector<long> &current, int &width, int &height);
