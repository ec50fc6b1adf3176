/*
 * Builds the high-score paper once when the screen opens, then moves it with a per-tick state
 * machine. wait_release lasts until the opening key is up; in open, Up and Down change the scroll
 * target while level and y follow their targets; closing slides the paper out and the dimming
 * back; closed ends it. The paper's height comes from the number of scored rows, so
 * hiscore_text_height and build_hiscore_paper must space lines alike.
 */
#include "ui/hiscore_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/display.h"
#include "base/fixed_text.h"
#include "game/input_flags.h"
#include "media/data_index.h"
#include "media/data_object.h"
#include "ui/slide.h"

namespace {

constexpr int TEXT_TOP = 80;
constexpr int HEADING_BLOCK = 15, ROW_BLOCK = 12, AFTER_TABLE = 18;
constexpr int HEADING_X = 40, HEADING_RISE = 20;
constexpr int PLACE_RIGHT = 60, NAME_X = 65, SCORE_RIGHT = 260;
constexpr int DECOR_RIGHT = 658, DECOR_TOP_Y = 40, DECOR_BOTTOM_Y = 380;
constexpr int VISIBLE_HEIGHT = 470;

// A table is shown only when it exists and its first row has a score; a zero score marks an unused
// row throughout.
bool shown(const hiscore_table_ptr &t) { return t && t->rows[0].score != 0; }

bool leave_key_down(const screen_input &in) {
  return in.held(KEY_ESC) || in.held(KEY_ENTER) || in.held(KEY_SPACE);
}

}  // namespace

// Example: one shown table with 3 scored rows gives 15 + 18 + 3 * 12 = 69.
int hiscore_text_height(const hiscore_table_set &tables) {
  int h = 0;
  for (const hiscore_table_ptr &t : tables) {
    if (!shown(t)) continue;
    h += HEADING_BLOCK + AFTER_TABLE;
    for (const hiscore_entry &row : t->rows)
      if (row.score != 0) h += ROW_BLOCK;
  }
  return h;
}

// Example: text 400 and bottom 60 give 400 / 60 - 1 = 5; text 100 gives 0, raised to 2. A bottom
// of zero or less would divide by zero, so 2 is used.
int hiscore_paper_middles(int text_height, int bottom_height) {
  if (bottom_height <= 0) return 2;
  return std::max(text_height / bottom_height - 1, 2);
}

bitmap_owner build_hiscore_paper(const hiscore_table_set &tables, const hiscore_headings &headings,
                                 DATAFILE *data) {
  BITMAP *top = data_picture(data, IMG_PAPER_TOP);
  BITMAP *middle = data_picture(data, IMG_PAPER_MIDDLE);
  BITMAP *bottom = data_picture(data, IMG_PAPER_BOTTOM);
  // Without all three pieces there is no paper, and the screen shows only the dimmed background
  // and the decorations.
  if (!top || !middle || !bottom) return nullptr;
  const int n = hiscore_paper_middles(hiscore_text_height(tables), bottom->h);
  // The width is the top piece's; the height stacks all pieces.
  bitmap_owner paper(create_bitmap(top->w, top->h + n * middle->h + bottom->h));
  if (!paper) return paper;
  BITMAP *p = paper.get();
  // Anything the pieces do not cover stays the mask colour, so it is transparent when the paper is
  // drawn with draw_sprite.
  clear_to_color(p, bitmap_mask_color(p));
  int at = 0;
  draw_sprite(p, top, 0, at);
  at += top->h;
  for (int i = 0; i < n; i++, at += middle->h) draw_sprite(p, middle, 0, at);
  draw_sprite(p, bottom, 0, at);

  FONT *heading_font = data_font(data, FONT_MENU);
  FONT *row_font = data_font(data, FONT_SMALL);
  const int ink = makecol(30, 20, 10);
  int y = TEXT_TOP;
  // Walking by index keeps each table with its own heading even when earlier tables are skipped.
  for (int i = 0; i < HISCORE_TABLE_COUNT; i++) {
    if (!shown(tables[std::size_t(i)])) continue;
    const hiscore_table &t = *tables[std::size_t(i)];
    // The heading is drawn 20 above the current line; the line then moves down 15.
    textout_ex(p, heading_font, headings[std::size_t(i)], HEADING_X, y - HEADING_RISE, -1, -1);
    y += HEADING_BLOCK;
    for (int r = 0; r < HISCORE_ROWS; r++) {
      const hiscore_entry &row = t.rows[std::size_t(r)];
      // A skipped row keeps its place in the numbering, since the place shown is r + 1.
      if (row.score == 0) continue;
      textprintf_right_ex(p, row_font, PLACE_RIGHT, y, ink, -1, "%d.", r + 1);
      // A stored name need not be terminated; only its field is ever read.
      const std::string name = field_text(row.name);
      textout_ex(p, row_font, name.c_str(), NAME_X, y, ink, -1);
      textprintf_right_ex(p, row_font, SCORE_RIGHT, y, ink, -1, "%u", static_cast<unsigned>(row.score));
      y += ROW_BLOCK;
    }
    y += AFTER_TABLE;
  }
  return paper;
}

hiscore_screen hiscore_screen_open(BITMAP *under, const hiscore_table_set &tables,
                                   const hiscore_headings &headings, DATAFILE *data) {
  hiscore_screen s;
  s.background = copy_picture(under);
  s.paper = build_hiscore_paper(tables, headings, data);
  return s;
}

bool hiscore_screen_step(hiscore_screen &s, const screen_input &in) {
  using phase = hiscore_screen::phase;
  switch (s.at) {
    case phase::wait_release:
      // The key that opened the screen must not scroll or close it.
      if (!in.any_action() && !in.held(KEY_SPACE)) s.at = phase::open;
      return false;
    case phase::open: {
      // The scroll never goes above 0, the top of the paper.
      if (in.player & ACT_UP) s.scroll = std::min(s.scroll + HISCORE_SCROLL_STEP, 0);
      if (in.player & ACT_DOWN) {
        // A paper shorter than the screen has nowhere to scroll to.
        const int lowest = s.paper ? std::min(VISIBLE_HEIGHT - s.paper->h, 0) : 0;
        // Example: a paper 800 high gives lowest = 470 - 800 = -330, so Down stops there.
        s.scroll = std::max(s.scroll - HISCORE_SCROLL_STEP, lowest);
      }
      // Escape, Enter or Space still held from wait_release must be let go before it can close the
      // screen.
      if (!leave_key_down(in)) s.released = true;
      // Drawing uses level and y, which move toward their targets through slide; scroll is only
      // the target.
      s.level = slide(s.level, HISCORE_DIM);
      s.y = slide(s.y, s.scroll);
      // Jump closes at once; the other leave keys close only once released is set.
      if ((in.player & ACT_JUMP) || (s.released && leave_key_down(in))) s.at = phase::closing;
      // The online key closes the screen too, recording that the online boards were asked for.
      if (in.held(HISCORE_ONLINE_KEY)) {
        s.online_asked = true;
        s.at = phase::closing;
      }
      return false;
    }
    case phase::closing:
      s.level = slide(s.level, 0);
      s.y = slide(s.y, HISCORE_OUTSIDE);
      // HISCORE_OUTSIDE is 500, past the 480-line screen, so y crosses 480 on its way there.
      if (s.y > 480) {
        s.at = phase::closed;
        // Once closed, draw_hiscore_screen has nothing to draw.
        s.background.reset();
        s.paper.reset();
        return true;
      }
      return false;
    case phase::closed:
      return true;
  }
  return true;
}

void draw_hiscore_screen(const hiscore_screen &s, BITMAP *buffer, DATAFILE *data) {
  if (s.background) blit(s.background.get(), buffer, 0, 0, 0, 0, buffer->w, buffer->h);
  // While waiting for the release, only the copied background shows.
  if (s.at == hiscore_screen::phase::wait_release || s.at == hiscore_screen::phase::closed) return;
  if (s.level > 0) dim_bitmap(buffer, s.level);
  if (s.paper) draw_sprite(buffer, s.paper.get(), HISCORE_PAPER_X, s.y);
  // Both decorations move left by the dim level, so they slide in with the darkening and out with
  // it.
  if (BITMAP *b = data_picture(data, IMG_HISCORE_DECOR_BOTTOM)) draw_sprite(buffer, b, DECOR_RIGHT - s.level, DECOR_BOTTOM_Y);
  if (BITMAP *t = data_picture(data, IMG_HISCORE_DECOR_TOP)) draw_sprite(buffer, t, DECOR_RIGHT - s.level, DECOR_TOP_Y);
}

bool show_hiscores(const hiscore_table_set &tables, const hiscore_headings &headings, DATAFILE *data,
                   controls &player) {
  clear_keybuf();
  hiscore_screen s = hiscore_screen_open(back_buffer, tables, headings, data);
  run_screen(
      {&player, 0, nullptr},
      [&](const screen_input &in) {
        // The buffer is emptied when the screen leaves wait_release, so keys pressed while it
        // waited are not read later.
        const bool was_waiting = s.at == hiscore_screen::phase::wait_release;
        const bool done = hiscore_screen_step(s, in);
        if (was_waiting && s.at != hiscore_screen::phase::wait_release) clear_keybuf();
        return done ? screen_next::done : screen_next::go_on;
      },
      [&](BITMAP *buffer) { draw_hiscore_screen(s, buffer, data); });
  clear_keybuf();
  return s.online_asked;
}
