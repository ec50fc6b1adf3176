#include "base/screen_fades.h"

#include <allegro.h>

#include "base/close_request.h"
#include "base/display.h"
#include "base/frame_driver.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

// One fade frame: the picture with black laid over it at the given blending level.
void fade_frame(BITMAP *picture, int black_level) {
  begin_frame();
  blit(picture, back_buffer, 0, 0, 0, 0, W, H);
  set_trans_blender(0, 0, 0, black_level);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  rectfill(back_buffer, 0, 0, W - 1, H - 1, makecol(0, 0, 0));
  solid_mode();
  present(back_buffer);
  wait_tick();
}

}  // namespace

void fade_out_screen(int step) {
  if (step < 1) step = 1;  // a zero step would never end
  BITMAP *picture = create_bitmap(W, H);
  if (picture) {
    // Without a display (a headless run) there is nothing to fade from: black frames.
    // The shown picture is what the window shows at 640x480, whatever its size.
    if (BITMAP *shown = shown_picture())
      blit(shown, picture, 0, 0, 0, 0, W, H);
    else if (screen)
      blit(screen, picture, 0, 0, 0, 0, W, H);
    else
      clear_to_color(picture, makecol(0, 0, 0));
    // Closing: no fade holds up the shutdown.
    for (int a = 255; a > 0 && !close_requested(); a -= step) fade_frame(picture, 255 - a);
    destroy_bitmap(picture);
  }
  if (BITMAP *shown = shown_picture()) clear_to_color(shown, makecol(0, 0, 0));
  if (screen) clear_to_color(screen, makecol(0, 0, 0));
}

void fade_in_screen(BITMAP *bitmap, int step) {
  if (step < 1) step = 1;
  // Each frame is composed in back_buffer, so a picture that is back_buffer itself is kept
  // apart first; otherwise every frame would darken what the next one starts from.
  BITMAP *copy = nullptr;
  if (bitmap == back_buffer) {
    copy = create_bitmap(W, H);
    if (copy) blit(bitmap, copy, 0, 0, 0, 0, W, H);
  }
  BITMAP *picture = copy ? copy : bitmap;
  for (int a = 255; a > 0 && !close_requested(); a -= step) fade_frame(picture, a);
  if (copy) {
    blit(copy, back_buffer, 0, 0, 0, 0, W, H);
    destroy_bitmap(copy);
  }
}
