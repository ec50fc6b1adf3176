/*
 * Sets a controls record to its default bindings, and converts the record to and from its 36-byte
 * little-endian stored form. controls_write and controls_read use the same offsets: four bytes for
 * each int32 field from 0 to 28, then the flags byte at 32. A record written and then read back
 * therefore keeps every field.
 */
#include "base/controls.h"

#include "base/le_bytes.h"

namespace {

// The library's scancodes; kept as numbers here so this file does not need the library, and
// because these exact values are what stored profiles hold.
constexpr int32_t SCAN_P = 16;
constexpr int32_t SCAN_ENTER = 67;
constexpr int32_t SCAN_SPACE = 75;
constexpr int32_t SCAN_LEFT = 82;
constexpr int32_t SCAN_RIGHT = 83;
constexpr int32_t SCAN_UP = 84;
constexpr int32_t SCAN_DOWN = 85;

using le_bytes::get_i32;
using le_bytes::put_i32;

}  // namespace

// use_joystick starts at 0 here; load_joy_map sets it to 1 only when it finds a joystick.
void controls_reset(controls &c) {
  c.use_joystick = 0;
  c.key_left = SCAN_LEFT;
  c.key_right = SCAN_RIGHT;
  c.key_up = SCAN_UP;
  c.key_down = SCAN_DOWN;
  c.key_jump = SCAN_SPACE;
  c.key_select = SCAN_ENTER;
  c.key_pause = SCAN_P;
  c.input_flags = 0;
}

void controls_write(const controls &c, uint8_t out[CONTROLS_STORED_SIZE]) {
  put_i32(out + 0, c.use_joystick);
  put_i32(out + 4, c.key_left);
  put_i32(out + 8, c.key_right);
  put_i32(out + 12, c.key_up);
  put_i32(out + 16, c.key_down);
  put_i32(out + 20, c.key_jump);
  put_i32(out + 24, c.key_select);
  put_i32(out + 28, c.key_pause);
  // The flags byte is stored as it is at offset 32, right after key_pause at 28 to 31.
  out[32] = c.input_flags;
  out[33] = 0;
  out[34] = 0;
  out[35] = 0;
}

void controls_read(controls &c, const uint8_t in[CONTROLS_STORED_SIZE]) {
  c.use_joystick = get_i32(in + 0);
  c.key_left = get_i32(in + 4);
  c.key_right = get_i32(in + 8);
  c.key_up = get_i32(in + 12);
  c.key_down = get_i32(in + 16);
  c.key_jump = get_i32(in + 20);
  c.key_select = get_i32(in + 24);
  c.key_pause = get_i32(in + 28);
  c.input_flags = in[32];
}
