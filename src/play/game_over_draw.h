// The results panel of the game-over screen and the message band that scrolls above it.
#pragma once

#include <cstdint>

struct BITMAP;
struct DATAFILE;

// Per result category 0 (score), 1 (combo) and 2 (floor), in the high-score tables' order.
struct game_over_results {
  int32_t places[3] = {};            // high-score place 1..5, 0 for none
  int32_t values[3] = {};            // the game's results
  int32_t new_record_flags[3] = {};  // a new personal best was saved in this category
  bool guest_profile = false;        // the guest collects no personal records
};

// The panel image centred at x 320 from y, then the rows score, floor, combo with their short
// labels and values; when live, the record and place badges beside them.
void draw_game_over_panel(BITMAP *bitmap, DATAFILE *data, BITMAP *panel_image, int y,
                          const game_over_results &results, bool live);

// The band's scroller as the band uses it (the text scroller of the menus): step moves the
// text, draw draws it (changing nothing), restart brings it back in, run_out is non-zero once the
// text has passed out of its box.
struct band_scroller {
  void *scroller = nullptr;
  void (*step)(void *scroller, int delta) = nullptr;
  int (*draw)(void *scroller, BITMAP *bitmap, int x, int y, int colour) = nullptr;
  void (*restart)(void *scroller) = nullptr;
  int (*run_out)(void *scroller) = nullptr;
};

// One tick of the band: its text moves on by two pixels, and comes back in once it has passed.
void message_band_step(const band_scroller &band);
// The darkened band with the text at y.
void draw_message_band(BITMAP *bitmap, int y, const band_scroller &band);
