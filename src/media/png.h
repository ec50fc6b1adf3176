// PNG support through loadpng (as a bitmap file type and as a datafile object type) and the
// numbered screenshots.
#pragma once

#include <allegro.h>

// Opens loadpng and registers its loaders with the game library (once; later calls answer the
// same). False when the library cannot be opened: PNG files then fail to load like damaged ones.
bool register_png();

// The largest picture a file from the game folder may claim: loadpng does not survive a picture
// whose memory cannot be had (it writes into the bitmap it failed to make), so a PNG header that
// claims more is refused before the library sees the file.
inline constexpr long PNG_MAX_SIDE = 16384;
inline constexpr long PNG_MAX_PIXELS = 16L * 1024 * 1024;

// False for a PNG file whose header claims a picture wider or taller than PNG_MAX_SIDE, larger
// than PNG_MAX_PIXELS in all, or of no size; true for any other file (including a missing one or
// one that is no PNG), which the library then loads or refuses itself.
bool png_size_acceptable(const char *path);

// The number tried next for a screenshot name; starts at 0 and only grows during a run.
extern int screenshot_counter;
inline constexpr int SCREENSHOT_LAST_NUMBER = 9999;

// Saves the whole picture (the back buffer as composed for this frame) with the current
// palette to the first free "screenshots/skyhoppy_%04d.png". Returns the number used, or -1
// when every number is taken. A missing folder or a failed write is not reported.
int save_screenshot(BITMAP *picture);
// The same for back_buffer, the picture every screen is composed in (the F1 key's action).
int save_screenshot();
