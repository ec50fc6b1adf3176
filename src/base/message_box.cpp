// The player's last resort when there is no game screen: the library's message box, or standard
// error when nobody could click it. Kept apart from the rest of the platform layer, which needs
// no game library, so the headless replay check builds for any target.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "base/platform.h"

bool running_unattended() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return true;
  if (std::getenv("SKYHOP_HEADLESS")) return true;
  return system_driver && system_driver->id == SYSTEM_NONE;
}

void text_mode_message(const char *message) {
  if (running_unattended()) {
    std::fprintf(stderr, "%s\n", message);
    return;
  }
  if (system_driver) {
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s", message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
}
