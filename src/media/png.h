// PNG support through loadpng (as a bitmap file type and as a datafile object type) and the
// numbered screenshots.
#pragma once

#include <allegro.h>

void register_png();

// The number tried next for a screenshot name; starts at 0 and only grows during a run.
extern int screenshot_counter;
inline constexpr int SCREENSHOT_LAST_NUMBER = 9999;

// Saves the whole picture (the back buffer as composed for this frame) with the current
// palette to the first free "screenshots/skyhoppy_%04d.png". Returns the number used, or -1
// when every number is taken. A missing folder or a failed write is not reported.
int save_screenshot(BITMAP *picture);
// The same for back_buffer, the picture every screen is composed in (the F1 key's action).
int save_screenshot();
