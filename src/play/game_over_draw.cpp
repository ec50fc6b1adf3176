/*
 * Draws the game-over results panel, with its rows of labels, values and badges, and the
 * translucent message band. The band's text is moved and drawn through a band_scroller's function
 * pointers, so this code needs no knowledge of the scroller type.
 */
#include "play/game_over_draw.h"

#include <allegro.h>

#include <cstdio>

#include "base/display.h"
#include "media/data_index.h"
#include "profile/hiscore.h"

void draw_game_over_panel(BITMAP *bmp, DATAFILE *data, BITMAP *panel, int y,
                          const game_over_results &results, bool live) {
  // The panel image is dereferenced for its width here and its height below, so it must not be
  // null.
  draw_sprite(bmp, panel, 320 - panel->w / 2, y);
  FONT *big = static_cast<FONT *>(data[FONT_BIG].dat);
  FONT *small = static_cast<FONT *>(data[FONT_SMALL].dat);
  BITMAP *record_badge = static_cast<BITMAP *>(data[IMG_RECORD_BADGE].dat);
  BITMAP *place_badge = static_cast<BITMAP *>(data[IMG_PLACE_BADGE].dat);
  // The rows run score, floor, combo, while values, places and flags are indexed by category,
  // where 1 is combo and 2 is floor.
  constexpr int ROW_CATEGORY[3] = {0, 2, 1};  // score, floor, combo
  for (int k = 0; k < 3; k++) {
    const int cat = ROW_CATEGORY[k];
    // Rows are 30 pixels apart and start 3 pixels below the panel image.
    const int yk = y + panel->h + 3 + 30 * k;
    char text[48];
    std::snprintf(text, sizeof text, "%s:", HISCORE_SHORT_LABELS[cat]);
    textout_ex(bmp, big, text, 200, yk, -1, -1);
    std::snprintf(text, sizeof text, "%d", results.values[cat]);
    textout_right_ex(bmp, big, text, 440, yk, -1, -1);
    if (!live) continue;
    // Alone, the place badge sits at x 476. When a record badge takes that spot, it moves 22
    // pixels right, to 498.
    int dx = -4;
    if (results.new_record_flags[cat] && !results.guest_profile) {
      draw_sprite(bmp, record_badge, 476, yk + 10);
      dx = 18;
    }
    if (results.places[cat] > 0) {
      draw_sprite(bmp, place_badge, 480 + dx, yk + 10);
      std::snprintf(text, sizeof text, "%d", results.places[cat]);
      textout_ex(bmp, small, text, 487 + dx, yk + 15, makecol(0, 0, 0), -1);
    }
  }
}

void message_band_step(const band_scroller &band) {
  band.step(band.scroller, -2);
  if (band.run_out(band.scroller)) band.restart(band.scroller);
}

void draw_message_band(BITMAP *bitmap, int y, const band_scroller &band) {
  // Three translucent layers, so the band is darkest at its top.
  set_trans_blender(0, 0, 0, 110);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  // The three rectangles are 21, 19 and 17 rows tall from y, so the top 17 rows are darkened three
  // times, the next two twice and the last once.
  rectfill(bitmap, 0, y, 639, y + 20, 100);
  rectfill(bitmap, 0, y, 639, y + 18, 100);
  rectfill(bitmap, 0, y, 639, y + 16, 100);
  solid_mode();
  // The text is drawn one pixel to the right in a darker grey first, as a shadow, then in a
  // lighter grey over it.
  band.draw(band.scroller, bitmap, 1, y, makecol(150, 150, 150));
  band.draw(band.scroller, bitmap, 0, y, makecol(200, 200, 200));
}
