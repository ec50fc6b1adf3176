/*
 * Writes a shown replay's elapsed and total time and a position bar into the replay panel. The
 * text and the bar length come from two pure functions, so both can be computed without a bitmap;
 * draw_replay_position draws nothing without the datafile.
 */
#include "play/replay_position.h"

#include <allegro.h>

#include <cstdio>

#include "media/data_index.h"

namespace {

std::string minutes_seconds(int64_t ticks) {
  // Negative ticks read as 0:00; 3275 ticks at 50 a second are 65 s, "1:05".
  const int64_t seconds = ticks < 0 ? 0 : ticks / 50;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string replay_time_text(int64_t tick, int64_t end_tick) {
  return minutes_seconds(tick) + " / " + minutes_seconds(end_tick);
}

int replay_position_pixels(int64_t tick, int64_t end_tick) {
  if (end_tick <= 0 || tick <= 0) return 0;
  if (tick >= end_tick) return POSITION_LINE_WIDTH;
  // Computed in 64 bits: tick 500 of 2000 gives 20 of 80 pixels.
  return int(tick * POSITION_LINE_WIDTH / end_tick);
}

void draw_replay_position(BITMAP *bmp, DATAFILE *data, int64_t tick, int64_t end_tick) {
  if (!data) return;
  const BITMAP *panel = static_cast<BITMAP *>(data[IMG_REPLAY_PANEL].dat);
  FONT *small = static_cast<FONT *>(data[FONT_SMALL].dat);
  // The free strip between the panel's top edge and the name line, left of the input marks.
  const int x = 643 - panel->w, y = 478 - panel->h;
  const std::string text = replay_time_text(tick, end_tick);
  textout_ex(bmp, small, text.c_str(), x + 1, y + 1, makecol(20, 20, 30), -1);
  textout_ex(bmp, small, text.c_str(), x, y, makecol(200, 200, 210), -1);
  const int line_y = y + 9;
  const int p = replay_position_pixels(tick, end_tick);
  // The dark full-length line goes first, the yellow passed part over it.
  hline(bmp, x, line_y, x + POSITION_LINE_WIDTH - 1, makecol(70, 70, 90));
  if (p > 0) hline(bmp, x, line_y, x + p - 1, makecol(230, 200, 60));
}
