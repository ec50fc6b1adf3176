// The play screen: the shaft, the character, the stars, the meters, the combo banner, the score
// and, while a replay is shown, the replay panel. Drawing reads the game state and its view
// (play_view.h) and changes neither; it only counts the frame as drawn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "game/game_state.h"
#include "replay/play_view.h"

struct BITMAP;
struct DATAFILE;

// What the play screen draws with besides the game state.
struct play_screen_sources {
  DATAFILE *data = nullptr;          // the main datafile: images, fonts
  BITMAP *const *frames = nullptr;   // the loaded character's 15 frames; none: no character
  int32_t stars = 0;                 // the stars setting: 0 "Lots", 1 "Some", 2 "Brak"
  int32_t start_floor = 0;           // the profile's start floor: shifts the tile sets
  // The replay being shown (used only while the game is not recording). Views, because the
  // record's fixed text fields need not end in a terminator.
  std::string_view replay_name;
  std::string_view replay_comment;
  int32_t replay_entry_count = 0;
  int32_t replay_index = 0;
  // Drawn under the character, the walls and the meters (a daily climb's ghost); it must
  // change nothing but the picture.
  void (*overlay)(void *user, BITMAP *bitmap) = nullptr;
  void *overlay_user = nullptr;
  // The per-second simulation counter the animation keeps time by; none: the play loop's own
  // (sim_counter), which its timer clears. An export runs beside that timer with its own.
  const std::atomic<int> *pace = nullptr;
};

// The counter the sources name, read now.
int pace_count(const play_screen_sources &src);

// Start of a viewed replay, after the session's start: the name line back to its start, with
// its delay, and the width it scrolls through when the replay has a comment (src.data, the
// name and the comment must be set).
void start_replay_panel(play_view &view, const play_screen_sources &src);

// One frame of the play screen into bitmap (the back buffer); counts a drawn frame.
void draw_play_screen(BITMAP *bitmap, const game_state &game, const play_view &view,
                      const play_screen_sources &src);

// The combo banner in the mode the stars setting chooses; nothing with "Brak".
void draw_combo_banner(BITMAP *bitmap, const game_state &game, const play_screen_sources &src);

// ---- Pieces with their own rules, public for tests and tools ----------------------------------

// Which character frame is drawn, where, and how; steps is the view's animation counter.
struct character_pose {
  int frame = 0;
  int x = 0, y = 0;        // top-left corner
  bool mirrored = false;   // flipped left-to-right
  bool rotated = false;    // somersault: turned by angle about its centre
  int32_t angle = 0;       // 16.16 fixed, 256.0 per turn
};
character_pose character_pose_for(const player &p, int32_t steps, int32_t scroll, int sim_count,
                                  BITMAP *const *frames);

// Banner placement for "Lots" (rotate_scaled_sprite's top-left, angle and scale) and "Some"
// (stretched rectangle). Sizes of 0 mean nothing is drawn.
struct banner_place {
  int x = 0, y = 0;
  int w = 0, h = 0;         // "Some": the stretched size
  int32_t angle = 0;        // "Lots": 16.16 fixed angle
  int32_t scale = 0;        // "Lots": 16.16 fixed scale
};
banner_place banner_lots_place(int w, int h, int32_t banner_scale);
banner_place banner_some_place(int w, int h, int32_t banner_scale);

// Pixels of the replay progress line: index x 117 / count, at most 116 (0 for an empty stream).
int replay_progress_pixels(int32_t index, int32_t count);

// The clock's jitter while the hurry-up sign is up: face and hand offsets.
struct clock_jitter {
  int face_x = 0, face_y = 0;
  int hand_x = 0, hand_y = 0;
};
clock_jitter clock_jitter_for(int32_t hurry_text_y, int sim_count);

// Image indices of a floor row's tiles (the left end; middle and right end follow) and sign.
int floor_tile_image(const floor_row &row, int32_t start_floor);
int sign_image(const floor_row &row, int32_t start_floor);

// The y of wall piece k (0 to 4, top to bottom): the walls move at 1.476 times the floors'
// speed, repeating every 84 pixels of scroll.
int wall_piece_y(int k, int32_t scroll);

// The angle of the clock hand for a clock counter: one turn per 1500 ticks.
int32_t clock_hand_angle(int32_t clock_counter);
