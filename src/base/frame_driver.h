// Where every loop of the game gets a tick's input, how it waits for the next tick and where its
// pictures go. The game runs on the real keyboard, joystick, 50 Hz timer and screen; a headless
// test installs a scripted driver, so any screen or the play loop runs without a display, a
// keyboard or a clock. Every loop waits for the timer's next tick through wait_tick() (or
// await_tick(), next_tick()), which all sleep in one place; nothing spins. An outer loop is:
//
//   for (;;) {
//     begin_frame();
//     const tick_keys keys = sample_input(game_controls);  // fills game_controls.input_flags
//     ... step the screen with keys and input_flags, draw into back_buffer ...
//     present(back_buffer);
//     wait_tick();
//   }
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

struct BITMAP;
struct controls;

// One tick's sample of the keyboard besides the action bits: raw keys for what is not bindable
// (Escape, F1, Enter, Tab, Backspace...) and the keys typed since the previous sample.
struct tick_keys {
  static constexpr int SCANCODES = 128;      // the library's scancodes are below this
  static constexpr int TYPED_LIMIT = 16;     // more typed between two samples are dropped
  std::bitset<SCANCODES> held;               // keys down at the sample, by scancode
  std::array<int32_t, TYPED_LIMIT> typed{};  // oldest first, as readkey gives them: scancode << 8 | ASCII
  // The character each typed key gave, in Unicode (0: none known, the ASCII byte above holds it);
  // letters beyond ASCII, which readkey cannot carry, arrive only here.
  std::array<int32_t, TYPED_LIMIT> typed_chars{};
  int32_t typed_count = 0;

  bool down(int scancode) const { return scancode >= 0 && scancode < SCANCODES && held[std::size_t(scancode)]; }
};

// The three things a loop needs from outside. A member left empty uses the real one.
struct frame_driver {
  // Samples this tick: refills c.input_flags as read_controls(c, joystick_only) does, and keys.
  void (*sample)(void *user, controls &c, int joystick_only, tick_keys &keys) = nullptr;
  // Waits once for `ticks` to move: the real one sleeps until the timer's next tick, a script
  // advances its clock.
  void (*yield)(void *user) = nullptr;
  // Shows a finished 640x480 picture.
  void (*present)(void *user, BITMAP *picture) = nullptr;
  void *user = nullptr;  // passed to the three
};

// Replaces the driver until restore_frame_driver(); the record is copied.
void install_frame_driver(const frame_driver &driver);
// Back to the real keyboard, joystick, timer and screen.
void restore_frame_driver();

// This tick's input through the driver: c.input_flags refilled, the raw keys returned.
tick_keys sample_input(controls &c, int joystick_only = 0);
// The one place a loop waits (none of these waits once a close is requested: base/close_request.h):
// sleeps until the timer's next tick (`ticks` moves from the value it
// had at the call), without touching `ticks`. A tick that came between the caller's look at
// `ticks` and this call is not waited for again.
void await_tick();
// Puts the picture on the screen: one copy at (0, 0), enlarged in a window on a large desktop.
void present(BITMAP *picture);

// Pacing for loops with one frame per tick at most: begin_frame() sets `ticks` to 0 at a frame's
// start; wait_tick() sleeps until it is above 0, so a frame lasts at least one tick. Ticks missed
// while a frame took longer are dropped by the next begin_frame().
void begin_frame();
void wait_tick();
// One whole tick from now: begin_frame() and wait_tick(). For loops that only poll the input
// (a held key waited for), so they look 50 times a second at most.
void next_tick();
