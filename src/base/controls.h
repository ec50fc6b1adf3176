// The key bindings of one input user and the last sample of its action bits. Everything the
// game and the menus know about input goes through this record; the profile stores it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/input_flags.h"

struct controls {
  int32_t use_joystick;  // 1: the joystick is read as well as the keyboard
  int32_t key_left;      // scancodes of the game library
  int32_t key_right;
  int32_t key_up;
  int32_t key_down;
  int32_t key_jump;
  int32_t key_select;
  int32_t key_pause;
  uint8_t input_flags;   // the last sample, ACT_* bits
};

// Size of the stored form inside the profile: eight 32-bit fields, the flags byte, three filler
// bytes.
constexpr std::size_t CONTROLS_STORED_SIZE = 36;

// Default keys (the library's scancodes for the arrows, Space, Enter and P), no joystick, no bits.
void controls_reset(controls &c);

// The stored form, little-endian, field by field. The filler bytes are written as zero and
// ignored when read.
void controls_write(const controls &c, uint8_t out[CONTROLS_STORED_SIZE]);
void controls_read(controls &c, const uint8_t in[CONTROLS_STORED_SIZE]);
