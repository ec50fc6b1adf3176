#include "base/display.h"

#include <allegro.h>

#include <string>

#include "base/log.h"
#include "base/platform.h"
#include "base/timing.h"

BITMAP *back_buffer = nullptr;
int is_windowed = -1;

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

int set_window_mode() { return set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH, HEIGHT, 0, 0); }
int set_full_mode() { return set_gfx_mode(GFX_AUTODETECT, WIDTH, HEIGHT, 0, 0); }

void install_focus_callbacks() {
  set_display_switch_callback(SWITCH_IN, focus_in_callback);
  set_display_switch_callback(SWITCH_OUT, focus_out_callback);
}

// Mode change from the options: keeps the palette across the switch and, when the new mode
// fails, goes back to the old one instead of leaving the game without a screen.
void switch_mode(int to_windowed) {
  PALETTE palette;
  get_palette(palette);
  int result = to_windowed ? set_window_mode() : set_full_mode();
  if (result != 0) {
    log_msg(" *** failed");
    if ((to_windowed ? set_full_mode() : set_window_mode()) != 0) return;
    to_windowed = !to_windowed;
  }
  set_palette(palette);
  is_windowed = to_windowed;
  set_display_switch_mode(to_windowed ? SWITCH_BACKGROUND : SWITCH_BACKAMNESIA);
  install_focus_callbacks();
}

}  // namespace

bool set_display(int32_t &fullscreen) {
  set_color_depth(16);
  bool windowed = false;
  if (fullscreen == 0) {
    log_msg("Setting windowed mode 640x480");
    if (set_window_mode() != 0) {
      log_msg(" *** failed");
      fullscreen = -1;
    } else {
      windowed = true;
    }
  }
  if (!windowed) {
    log_msg("Setting fullscreen mode 640x480");
    if (set_full_mode() != 0) {
      log_msg(" *** failed");
      text_mode_message("Failed to set graphics mode.");
      return false;
    }
  }
  is_windowed = windowed ? 1 : 0;
  if (!screen) {
    log_msg("ERROR: screen was not set");
    const std::string message =
        std::string("For some reason, the game failed to go into\ngraphics mode. Try starting "
                    "the game again.\n\nIf this problem persists,\nplease visit ") +
        MAKER_WEB_PAGE + ".";
    text_mode_message(message.c_str());
    return false;
  }
  return true;
}

void set_focus_modes(int32_t fullscreen) {
  log_msg("Setting focus modes");
  set_display_switch_mode(fullscreen != 0 ? SWITCH_BACKAMNESIA : SWITCH_BACKGROUND);
  log_msg("Setting focus callbacks");
  install_focus_callbacks();
}

void apply_display_mode(int32_t fullscreen) {
  if (is_windowed == 1 && fullscreen != 0) {
    log_msg("Switching to fullscreen (640x480)");
    switch_mode(0);
  } else if (is_windowed == 0 && fullscreen == 0) {
    log_msg("Switching to window (640x480)");
    switch_mode(1);
  }
}
