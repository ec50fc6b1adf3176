// How every screen outside the play loop is built: a state record, a step that takes one tick of
// input and says whether the screen goes on, and a draw that composes the state into a 640x480
// bitmap without changing it. run_screen is the one loop that paces, samples, steps, draws and
// presents; tests call the steps directly with made-up input.
#pragma once

#include <allegro.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/controls.h"
#include "base/frame_driver.h"

// One tick of input: the action bits of both records and the raw keys, as the frame driver
// sampled them.
struct screen_input {
  uint8_t player = 0;  // action bits of the game controls
  uint8_t menu = 0;    // action bits of the menu controls
  tick_keys keys;      // keys held, and the keys typed since the last tick

  bool held(int scancode) const { return keys.down(scancode); }
  // Any action but pause on either record.
  bool any_action() const { return ((player | menu) & ACT_ANY_BUT_PAUSE) != 0; }
};

// Which records a screen samples. Menus read the game controls for the joystick only, since the
// player's own bindings never drive a menu; the menu controls read keyboard and joystick.
struct input_sources {
  controls *player = nullptr;
  int player_joystick_only = 0;
  controls *menu = nullptr;
};

// One sample through the frame driver: the game controls and the keys; the menu controls' keys
// are read from the same sample, so a tick is sampled once.
screen_input sample_screen_input(const input_sources &sources);

// The bits a controls record's key bindings give for these keys.
uint8_t keyboard_bits(const controls &c, const tick_keys &keys);

// Forgets every held key in the library's key state, as if all were released.
void clear_key_state();

// What a step asks of the loop after it ran.
enum class screen_next {
  go_on,          // draw, present, wait for the next tick
  go_on_unpaced,  // draw and present without waiting (Tab + left Shift in menus)
  clear_keys,     // forget the held keys, then as go_on
  unchanged,      // the picture on the screen stays as it is: no draw, no present; wait
  done,           // leave the loop without drawing again
};

// The loop every screen runs in: each tick sample, step, and unless done or unchanged draw into
// back_buffer and present, then wait for the timer's next tick (sleeping, never spinning). A close
// request (base/close_request.h) ends it before the next step as if the screen were done; the
// caller then unwinds without acting on the screen's unfinished state.
void run_screen(const input_sources &sources, const std::function<screen_next(const screen_input &)> &step,
                const std::function<void(BITMAP *)> &draw);

// ---- Small drawing helpers shared by the screens ----------------------------------------------

// Blending level of the darkening laid over a screen before a notice or a popup.
inline constexpr int DIM_LEVEL = 158;

// Lays translucent black at `level` over the whole bitmap.
void dim_bitmap(BITMAP *bitmap, int level);

// An owned bitmap that destroys itself.
struct bitmap_deleter {
  void operator()(BITMAP *b) const { if (b) destroy_bitmap(b); }
};
using bitmap_owner = std::unique_ptr<BITMAP, bitmap_deleter>;

// A copy of a picture (640x480 memory bitmap), optionally darkened.
bitmap_owner copy_picture(BITMAP *picture, int dim_level = 0);

// Darkens a picture as the pauses and the after-game menu show the game behind them: every even
// column and every even row black, so one pixel in four keeps its colour.
void darken_picture(BITMAP *picture);
