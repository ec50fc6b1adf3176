// Made-up ticks of input for the screens' step functions.
#pragma once

#include <allegro.h>

#include "ui/screen.h"

inline screen_input nothing() { return {}; }
inline screen_input menu_bits(uint8_t bits) {
  screen_input in;
  in.menu = bits;
  return in;
}
inline screen_input player_bits(uint8_t bits) {
  screen_input in;
  in.player = bits;
  return in;
}
inline screen_input key_down(int scancode) {
  screen_input in;
  in.keys.held.set(std::size_t(scancode));
  return in;
}
// A key waiting in the key buffer, as readkey gives it.
inline screen_input typed(int scancode, char ascii) {
  screen_input in;
  in.keys.typed[0] = (scancode << 8) | static_cast<unsigned char>(ascii);
  in.keys.typed_count = 1;
  return in;
}
// A key that typed a character beyond ASCII: readkey's byte shows '^' for it, as the library's does.
inline screen_input typed_unicode(int scancode, int unicode) {
  screen_input in = typed(scancode, unicode > 255 ? '^' : char(unicode));
  in.keys.typed_chars[0] = unicode;
  return in;
}
// Everything either tick holds.
inline screen_input operator|(screen_input a, const screen_input &b) {
  a.player |= b.player;
  a.menu |= b.menu;
  a.keys.held |= b.keys.held;
  for (int i = 0; i < b.keys.typed_count && a.keys.typed_count < tick_keys::TYPED_LIMIT; i++)
  {
    a.keys.typed_chars[std::size_t(a.keys.typed_count)] = b.keys.typed_chars[std::size_t(i)];
    a.keys.typed[std::size_t(a.keys.typed_count++)] = b.keys.typed[std::size_t(i)];
  }
  return a;
}
