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
  in.keys[scancode] = 1;
  return in;
}
// A key waiting in the key buffer, as readkey gives it.
inline screen_input typed(int scancode, char ascii) {
  screen_input in;
  in.typed = (scancode << 8) | static_cast<unsigned char>(ascii);
  return in;
}
// Everything either tick holds.
inline screen_input operator|(screen_input a, const screen_input &b) {
  a.player |= b.player;
  a.menu |= b.menu;
  for (int k = 0; k < KEY_MAX; k++) a.keys[k] |= b.keys[k];
  if (b.typed >= 0) a.typed = b.typed;
  return a;
}
