// A line of text moving sideways through a box, or several lines moving up through it.
#pragma once

#include <allegro.h>

#include <array>
#include <string>

inline constexpr int SCROLLER_MAX_LINES = 512;

struct scroller {
  int horizontal = 1;   // non-zero: one line moving sideways; 0: lines moving vertically
  std::string text;     // a vertical scroller's text is split in place at its line breaks
  FONT *font = nullptr;
  int line_height = 0;
  int width = 0, height = 0;
  int position = 0;     // offset in pixels
  int line_count = 0;   // vertical
  int text_width = 0;   // horizontal
  std::array<int, SCROLLER_MAX_LINES> lines{};  // start of each line in text (vertical)
};

// Stores the text and starts it just outside the box (right of it, or below it).
void scroller_init(scroller &s, FONT *font, const char *text, int width, int height, int horizontal);
// True when the text has left the box (nothing would be drawn).
bool scroller_run_out(const scroller &s);
// Draws the visible part clipped to the box at (x, y); 0 when the text has run out, -1 otherwise.
int scroller_draw(const scroller &s, BITMAP *bitmap, int x, int y, int colour);
void scroller_step(scroller &s, int delta);
// Back to just outside the box.
void scroller_restart(scroller &s);
// Line i of a vertical scroller.
const char *scroller_line(const scroller &s, int i);
