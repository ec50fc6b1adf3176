#include "base/frame_driver.h"

#include <allegro.h>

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

void real_yield(void *) { rest(0); }

void real_rest(void *, int ms) { rest(unsigned(ms)); }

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

void yield_frame() {
  if (current.yield)
    current.yield(current.user);
  else
    real_yield(nullptr);
}

void rest_frame(int ms) {
  if (current.rest)
    current.rest(current.user, ms);
  else if (current.yield)
    current.yield(current.user);
  else
    real_rest(nullptr, ms);
}

void present(BITMAP *picture) {
  if (current.present)
    current.present(current.user, picture);
  else
    real_present(nullptr, picture);
}

void begin_frame() { ticks = 0; }

void wait_tick() {
  while (ticks.load() <= 0) yield_frame();
}
