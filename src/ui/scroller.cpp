/*
 * Keeps a scroller's text, box and position in one record. Init measures the text, or splits it
 * into lines, and places it just outside the box. Step moves it, run_out tells the caller when it
 * has left so it can restart, and draw renders only the part inside the box.
 */
#include "ui/scroller.h"

void scroller_init(scroller &s, FONT *font, const char *text, int width, int height, int horizontal) {
  s = scroller{};
  s.horizontal = horizontal;
  s.text = text ? text : "";
  s.font = font;
  s.line_height = font ? text_height(font) : 0;
  s.width = width;
  s.height = height;
  if (horizontal) {
    s.text_width = font ? text_length(font, s.text.c_str()) : 0;
  } else {
    // Split at the line breaks, in place; past the last slot the breaks stay in the last line.
    s.line_count = 1;
    // Line starts are indices into text, not pointers, so they stay valid when the record is
    // copied.
    s.lines[0] = 0;
    // Example: "ab\ncd" gives line starts {0, 3}, with the break replaced by a terminator.
    for (size_t i = 0; i < s.text.size() && s.line_count < SCROLLER_MAX_LINES; i++) {
      if (s.text[i] != '\n') continue;
      s.text[i] = '\0';
      s.lines[s.line_count++] = static_cast<int>(i + 1);
    }
  }
  scroller_restart(s);
}

bool scroller_run_out(const scroller &s) {
  // Gone once the whole text has passed the left or top edge, or while its start is still beyond
  // the right or bottom edge.
  if (s.horizontal) return s.position < -s.text_width || s.position > s.width;
  return s.position < -(s.line_count * s.line_height) || s.position > s.height;
}

const char *scroller_line(const scroller &s, int i) { return s.text.c_str() + s.lines[i]; }

int scroller_draw(const scroller &s, BITMAP *bitmap, int x, int y, int colour) {
  if (scroller_run_out(s)) return 0;
  // The clip rectangle's far corner is inclusive, so the box is one pixel wider and taller than
  // width and height.
  set_clip_rect(bitmap, x, y, x + s.width, y + s.height);
  if (s.horizontal) {
    textout_ex(bitmap, s.font, s.text.c_str(), x + s.position, y, colour, -1);
  } else {
    for (int i = 0; i < s.line_count; i++) {
      const int top = i * s.line_height + s.position;
      const int bottom = (i + 1) * s.line_height + s.position;
      // Lines wholly outside the box are skipped; a line crossing an edge is drawn and clipped.
      if (top <= s.height && bottom >= 0)
        textout_centre_ex(bitmap, s.font, scroller_line(s, i), x + s.width / 2, y + top, colour, -1);
    }
  }
  set_clip_rect(bitmap, 0, 0, bitmap->w - 1, bitmap->h - 1);
  return -1;
}

void scroller_step(scroller &s, int delta) { s.position += delta; }

// A restarted text sits exactly at the edge, where run_out is still false, because the position
// equals width or height rather than passing it.
void scroller_restart(scroller &s) { s.position = s.horizontal ? s.width : s.height; }
