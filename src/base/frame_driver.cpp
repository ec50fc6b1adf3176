#include "base/frame_driver.h"

#include <allegro.h>

#include "base/close_request.h"
#include "base/display.h"
#include "base/input.h"
#include "base/timing.h"

static_assert(KEY_MAX <= tick_keys::SCANCODES, "every scancode has a place in tick_keys");

namespace {

void real_sample(void *, controls &c, int joystick_only, tick_keys &keys) {
  if (keyboard_needs_poll()) poll_keyboard();
  for (int k = 0; k < KEY_MAX; k++) keys.held[std::size_t(k)] = key[k] != 0;
  // Only a keyboard that is installed has a buffer to read.
  while (keyboard_driver && keypressed()) {
    int scancode = 0;
    const int unicode = ureadkey(&scancode);
    if (keys.typed_count >= tick_keys::TYPED_LIMIT) continue;
    const std::size_t i = std::size_t(keys.typed_count++);
    // The low byte as readkey would give it: characters beyond one byte show as '^'.
    keys.typed[i] = (scancode << 8) | ((unicode > 255 ? '^' : unicode) & 0xFF);
    keys.typed_chars[i] = unicode;
  }
  read_controls(c, joystick_only);
}

// The tick callback notifies `ticks` (a futex on Linux), so the wait ends with the tick.
void real_wait(int seen) { ticks.wait(seen); }

void real_present(void *, BITMAP *picture) { show_picture(picture); }

frame_driver current;

}  // namespace

void install_frame_driver(const frame_driver &driver) { current = driver; }

void restore_frame_driver() { current = frame_driver{}; }

tick_keys sample_input(controls &c, int joystick_only) {
  tick_keys keys;
  if (current.sample)
    current.sample(current.user, c, joystick_only, keys);
  else
    real_sample(nullptr, c, joystick_only, keys);
  return keys;
}

namespace {

void wait_past(int seen) {
  // Closing: every loop is on its way out, and nothing waits for the clock any more.
  if (close_requested()) return;
  if (current.yield)
    current.yield(current.user);
  else
    real_wait(seen);
}

}  // namespace

void await_tick() { wait_past(ticks.load()); }

void present(BITMAP *picture) {
  if (current.present)
    current.present(current.user, picture);
  else
    real_present(nullptr, picture);
}

void begin_frame() { ticks = 0; }

void wait_tick() {
  // The value looked at is the one waited past, so a tick between the look and the wait counts.
  for (int seen = ticks.load(); seen <= 0 && !close_requested(); seen = ticks.load()) wait_past(seen);
}

void next_tick() {
  begin_frame();
  wait_tick();
}
