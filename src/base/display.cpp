#include "base/display.h"

#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/close_request.h"
#include "base/desktop.h"
#include "base/log.h"
#include "base/platform.h"
#include "base/timing.h"

BITMAP *back_buffer = nullptr;
int is_windowed = -1;
int window_scale = 1;

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// What the display shows at 640x480, and the window-sized copy of it an enlarged window is
// filled from. Made after a mode is set, so their pixels have the screen's layout.
BITMAP *shown = nullptr;
BITMAP *enlarged = nullptr;

std::atomic<bool> copying{false};
// The shown picture is on the screen as it is now (false after a mode is set, which clears it).
bool shown_on_screen = false;

// Row by row, as both are 16-bit memory bitmaps of the same layout (the screen's).
bool same_picture(BITMAP *a, BITMAP *b) {
  if (bitmap_color_depth(a) != bitmap_color_depth(b) || !is_memory_bitmap(a) || !is_memory_bitmap(b) ||
      a->w < WIDTH || a->h < HEIGHT || b->w < WIDTH || b->h < HEIGHT)
    return false;
  const std::size_t row_bytes = std::size_t(WIDTH) * std::size_t((bitmap_color_depth(a) + 7) / 8);
  for (int y = 0; y < HEIGHT; y++)
    if (std::memcmp(a->line[y], b->line[y], row_bytes) != 0) return false;
  return true;
}

bool make_enlarged_picture(int scale) {
  if (enlarged && enlarged->w == WIDTH * scale && enlarged->h == HEIGHT * scale) return true;
  if (enlarged) destroy_bitmap(enlarged);
  enlarged = create_bitmap(WIDTH * scale, HEIGHT * scale);
  return enlarged != nullptr;
}

// A window at the factor the desktop and the player's setting allow; when the enlarged window
// cannot be had, the plain 640x480 one.
int set_window_mode() {
  int desktop_w = 0, desktop_h = 0, work_w = 0, work_h = 0;
  if (get_desktop_resolution(&desktop_w, &desktop_h) != 0) desktop_w = desktop_h = 0;
  desktop_work_area(work_w, work_h);
  const int scale = choose_window_scale(desktop_w, desktop_h, work_w, work_h, std::getenv(WINDOW_SCALE_VARIABLE));
  shown_on_screen = false;
  if (scale > 1 && make_enlarged_picture(scale)) {
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH * scale, HEIGHT * scale, 0, 0) == 0) {
      window_scale = scale;
      log_msg(" window shows the picture %dx (%dx%d)", scale, WIDTH * scale, HEIGHT * scale);
      return 0;
    }
    log_msg(" *** no %dx window, trying 640x480", scale);
  }
  window_scale = 1;
  return set_gfx_mode(GFX_AUTODETECT_WINDOWED, WIDTH, HEIGHT, 0, 0);
}

int set_full_mode() {
  window_scale = 1;
  shown_on_screen = false;
  return set_gfx_mode(GFX_AUTODETECT, WIDTH, HEIGHT, 0, 0);
}

// Every source pixel becomes a scale x scale block: the first row of a block is widened pixel by
// pixel, the others are copies of it. The factor is a constant of each instance, so the widening
// compiles to straight stores instead of a loop per pixel.
template <int SCALE>
void enlarge_16(BITMAP *picture, BITMAP *target) {
  constexpr std::size_t row_bytes = std::size_t(WIDTH) * SCALE * sizeof(uint16_t);
  for (int y = 0; y < HEIGHT; y++) {
    const uint16_t *from = reinterpret_cast<const uint16_t *>(picture->line[y]);
    uint16_t *to = reinterpret_cast<uint16_t *>(target->line[y * SCALE]);
    for (int x = 0; x < WIDTH; x++)
      for (int k = 0; k < SCALE; k++) to[x * SCALE + k] = from[x];
    for (int k = 1; k < SCALE; k++) std::memcpy(target->line[y * SCALE + k], to, row_bytes);
  }
}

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
  show_picture(shown);
  set_display_switch_mode(to_windowed ? SWITCH_BACKGROUND : SWITCH_BACKAMNESIA);
  install_focus_callbacks();
}

}  // namespace

bool set_display(int32_t &fullscreen) {
  set_window_icon();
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
  make_shown_picture();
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

int choose_window_scale(int desktop_w, int desktop_h, int work_w, int work_h, const char *setting) {
  if (setting && setting[0] >= '1' && setting[0] <= '0' + MAX_WINDOW_SCALE && setting[1] == '\0')
    return setting[0] - '0';
  int room_w = desktop_w - DESKTOP_MARGIN, room_h = desktop_h - DESKTOP_MARGIN;
  if (work_w > 0 && work_h > 0) {
    // A work area larger than the screen (a stale announcement) counts as the screen.
    room_w = (desktop_w > 0 ? std::min(work_w, desktop_w) : work_w) - FRAME_ALLOWANCE_W;
    room_h = (desktop_h > 0 ? std::min(work_h, desktop_h) : work_h) - FRAME_ALLOWANCE_H;
  }
  int scale = 1;
  while (scale < MAX_WINDOW_SCALE && WIDTH * (scale + 1) <= room_w && HEIGHT * (scale + 1) <= room_h) scale++;
  return scale;
}

void enlarge_picture(BITMAP *picture, BITMAP *target, int scale) {
  if (scale == 1) {
    blit(picture, target, 0, 0, 0, 0, WIDTH, HEIGHT);
  } else if (bitmap_color_depth(picture) == 16 && bitmap_color_depth(target) == 16 &&
             is_memory_bitmap(picture) && is_memory_bitmap(target) && picture->w >= WIDTH &&
             picture->h >= HEIGHT && target->w >= WIDTH * scale && target->h >= HEIGHT * scale) {
    if (scale == 2)
      enlarge_16<2>(picture, target);
    else if (scale == 3)
      enlarge_16<3>(picture, target);
    else
      stretch_blit(picture, target, 0, 0, WIDTH, HEIGHT, 0, 0, WIDTH * scale, HEIGHT * scale);
  } else {
    // The library's own stretch is nearest-neighbour too, only slower.
    stretch_blit(picture, target, 0, 0, WIDTH, HEIGHT, 0, 0, WIDTH * scale, HEIGHT * scale);
  }
}

void make_shown_picture() {
  if (shown) return;
  shown = create_bitmap(WIDTH, HEIGHT);
  if (shown) clear_to_color(shown, makecol(0, 0, 0));
}

BITMAP *shown_picture() { return screen ? shown : nullptr; }

void show_picture(BITMAP *picture) {
  if (!screen || !picture || display_lost()) return;
  // A still page would otherwise be copied into the window, enlarged, 50 times a second for
  // nothing; a window that was covered is repainted by the library from its own copy.
  if (shown && picture != shown && shown_on_screen && same_picture(picture, shown)) return;
  if (shown && picture != shown) blit(picture, shown, 0, 0, 0, 0, WIDTH, HEIGHT);
  BITMAP *from = shown ? shown : picture;
  if (window_scale > 1 && enlarged) {
    enlarge_picture(from, enlarged, window_scale);
    from = enlarged;
  }
  copying.store(true);
  acquire_screen();
  blit(from, screen, 0, 0, 0, 0, from->w, from->h);
  release_screen();
  copying.store(false);
  shown_on_screen = shown != nullptr;
}

bool picture_copy_under_way() { return copying.load(); }

void release_display_pictures() {
  if (shown) destroy_bitmap(shown);
  if (enlarged) destroy_bitmap(enlarged);
  shown = enlarged = nullptr;
  shown_on_screen = false;
  window_scale = 1;
}
