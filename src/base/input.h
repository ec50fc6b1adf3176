// Sampling the keyboard and the joystick into the action bits of a controls record, and the
// gamepad mapping read from gamepad.txt at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "base/controls.h"

// Action bits for stick up, down, left, right, then buttons 1 to 32. Only the low byte counts.
enum { JOY_UP = 0, JOY_DOWN = 1, JOY_LEFT = 2, JOY_RIGHT = 3, JOY_BUTTON_1 = 4 };
inline constexpr int JOY_MAP_SIZE = 36;
extern std::array<int32_t, JOY_MAP_SIZE> joy_map;

// True once load_joy_map found a joystick in this run.
extern bool joystick_present;

// The keyboard's action bits of c: the bit of every bound key for which held(scancode) is true.
// read_controls asks the keyboard itself; the screens ask the keys their tick sampled.
template <class Held>
uint8_t keyboard_action_bits(const controls &c, Held held) {
  uint8_t bits = 0;
  if (held(c.key_up)) bits |= ACT_UP;
  if (held(c.key_down)) bits |= ACT_DOWN;
  if (held(c.key_left)) bits |= ACT_LEFT;
  if (held(c.key_right)) bits |= ACT_RIGHT;
  if (held(c.key_jump)) bits |= ACT_JUMP;
  if (held(c.key_select)) bits |= ACT_SELECT;
  if (held(c.key_pause)) bits |= ACT_PAUSE;
  return bits;
}

// Refills c.input_flags: the joystick (when c.use_joystick is set) and, unless joystick_only
// is not 0, the keyboard. A bit is set exactly while its key or button is held.
void read_controls(controls &c, int joystick_only);

bool input_up(const controls &c);
bool input_down(const controls &c);
bool input_left(const controls &c);
bool input_right(const controls &c);
bool input_jump(const controls &c);
bool input_pause(const controls &c);
bool input_select(const controls &c);
// Any action but pause: screens wait for this to clear before they start and close on it.
bool input_any(const controls &c);

// Start-up gamepad set-up: installs the joystick; when there is one, switches game_controls to
// the joystick and fills joy_map from gamepad.txt in the working directory, or with defaults.
void load_joy_map(controls &game_controls);

// The parts of load_joy_map that do not need a joystick. joy_map_setup reads gamepad.txt from
// the working directory when it exists and sets the defaults otherwise, logging which.
void joy_map_setup();
void joy_map_defaults();
// Reads the mapping from the library's current configuration (keys without a section).
void joy_map_from_config();
// Maps one action word of gamepad.txt to its bits; unknown words map to nothing.
uint8_t joy_action_bits(const char *word);
