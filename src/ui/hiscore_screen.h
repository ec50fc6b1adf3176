// The high-score screen: the tables written on a sheet of paper that slides in over the picture
// it was opened from, scrolls with Up and Down and slides out again.
#pragma once

#include <allegro.h>

#include <array>

#include "base/controls.h"
#include "profile/hiscore.h"
#include "ui/screen.h"

using hiscore_headings = std::array<const char *, HISCORE_TABLE_COUNT>;

// Height of the tables' text: per shown table (top score not 0) 15 for the heading, 12 per row
// with a score and 18 after the table.
int hiscore_text_height(const hiscore_table_set &tables);
// Middle pieces of the paper for a text height: height / bottom piece's height - 1, at least 2.
int hiscore_paper_middles(int text_height, int bottom_height);

// The paper with the tables written on it: top piece, the middle pieces, bottom piece, cleared
// to the mask colour first. data is the main datafile.
bitmap_owner build_hiscore_paper(const hiscore_table_set &tables, const hiscore_headings &headings,
                                 DATAFILE *data);

// Dimming of the picture behind the paper once slid in, and where the paper slides from and to.
inline constexpr int HISCORE_DIM = 158;
inline constexpr int HISCORE_PAPER_X = 160;
inline constexpr int HISCORE_OUTSIDE = 500;
inline constexpr int HISCORE_SCROLL_STEP = 16;

struct hiscore_screen {
  bitmap_owner background;  // the picture the screen opened over
  bitmap_owner paper;
  int level = 0;            // blending level of the darkening, toward HISCORE_DIM
  int y = HISCORE_OUTSIDE;  // the paper's top edge, toward scroll
  int scroll = 0;           // 0 at the top; Down makes it negative
  bool released = false;    // Escape, Enter and Space were all up at once since the screen opened
  bool online_asked = false;  // left with HISCORE_ONLINE_KEY: the online boards come next
  enum class phase { wait_release, open, closing, closed } at = phase::wait_release;
};

// A screen over a copy of `under` (640x480).
hiscore_screen hiscore_screen_open(BITMAP *under, const hiscore_table_set &tables,
                                   const hiscore_headings &headings, DATAFILE *data);

// One tick: the player's action bits and the keys. True once the paper has slid out.
bool hiscore_screen_step(hiscore_screen &s, const screen_input &in);

// The background darkened, the paper and the two decorations.
void draw_hiscore_screen(const hiscore_screen &s, BITMAP *buffer, DATAFILE *data);

// The key that leaves the tables for the online boards.
inline constexpr int HISCORE_ONLINE_KEY = KEY_O;

// The whole screen over the picture in back_buffer, until the player leaves it. True when the
// player left with HISCORE_ONLINE_KEY.
bool show_hiscores(const hiscore_table_set &tables, const hiscore_headings &headings, DATAFILE *data,
                   controls &player);
