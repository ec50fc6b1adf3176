/*
 * Checks the controls record. controls_reset puts in the library scancodes of the default keys and
 * clears the joystick switch and the action bits. controls_write and controls_read turn the record
 * into CONTROLS_STORED_SIZE bytes and back. The stored form is nine little-endian 32-bit words in
 * field order, use_joystick first and input_flags last, and the flags use only the low byte of
 * their word.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <cstdint>

#include "base/controls.h"

namespace {

TEST(Controls, ResetGivesLibraryScancodesOfTheDefaultKeys) {
  controls c;
  c.use_joystick = 1;
  c.input_flags = 0xFF;
  controls_reset(c);
  EXPECT_EQ(c.use_joystick, 0);
  EXPECT_EQ(c.key_left, KEY_LEFT);
  EXPECT_EQ(c.key_right, KEY_RIGHT);
  EXPECT_EQ(c.key_up, KEY_UP);
  EXPECT_EQ(c.key_down, KEY_DOWN);
  EXPECT_EQ(c.key_jump, KEY_SPACE);
  EXPECT_EQ(c.key_select, KEY_ENTER);
  EXPECT_EQ(c.key_pause, KEY_P);
  EXPECT_EQ(c.input_flags, 0);
}

// The stored bytes of the default record, as every profile written by the game holds them.
TEST(Controls, DefaultRecordHasTheStoredLayout) {
  controls c;
  controls_reset(c);
  c.input_flags = ACT_JUMP | ACT_LEFT;
  std::array<uint8_t, CONTROLS_STORED_SIZE> out;
  // Filled with 0xEE so that any byte controls_write skips would show up in the comparison.
  out.fill(0xEE);
  controls_write(c, out.data());
  const std::array<uint8_t, 36> expected = {
      0, 0, 0, 0,  82, 0, 0, 0,  83, 0, 0, 0,  84, 0, 0, 0,  85, 0, 0, 0,
      75, 0, 0, 0, 67, 0, 0, 0,  16, 0, 0, 0,  0x11, 0, 0, 0};
  EXPECT_EQ(out, expected);
}

TEST(Controls, RoundTripKeepsEveryFieldAndByteOrder) {
  controls c{};
  c.use_joystick = 1;
  c.key_left = 0x01020304;
  c.key_right = -1;
  c.key_up = 0x7FFFFFFF;
  c.key_down = INT32_MIN;
  c.key_jump = 1;
  c.key_select = 256;
  c.key_pause = 65536;
  c.input_flags = 0x7F;
  std::array<uint8_t, CONTROLS_STORED_SIZE> out{};
  controls_write(c, out.data());
  // key_left is the second word, bytes 4 to 7, so 0x01020304 is stored as 04 03 02 01.
  EXPECT_EQ(out[4], 0x04);  // least significant byte first
  EXPECT_EQ(out[7], 0x01);
  // key_right of -1 starts at byte 8 with 0xFF, and INT32_MIN in key_down, bytes 16 to 19, ends
  // with 0x80.
  EXPECT_EQ(out[8], 0xFF);
  EXPECT_EQ(out[19], 0x80);

  controls back;
  // Reset first, so each compared field must come from the bytes, since every value in c differs
  // from the defaults.
  controls_reset(back);
  controls_read(back, out.data());
  EXPECT_EQ(back.use_joystick, c.use_joystick);
  EXPECT_EQ(back.key_left, c.key_left);
  EXPECT_EQ(back.key_right, c.key_right);
  EXPECT_EQ(back.key_up, c.key_up);
  EXPECT_EQ(back.key_down, c.key_down);
  EXPECT_EQ(back.key_jump, c.key_jump);
  EXPECT_EQ(back.key_select, c.key_select);
  EXPECT_EQ(back.key_pause, c.key_pause);
  EXPECT_EQ(back.input_flags, c.input_flags);
}

// Filler bytes from other writers must not leak into the record.
TEST(Controls, ReadIgnoresFillerBytes) {
  std::array<uint8_t, CONTROLS_STORED_SIZE> in{};
  // Byte 32 is the low byte of the flags word, and the three bytes above it are filler.
  in[32] = ACT_PAUSE;
  in[33] = in[34] = in[35] = 0xAB;
  controls c;
  controls_read(c, in.data());
  EXPECT_EQ(c.input_flags, ACT_PAUSE);
  std::array<uint8_t, CONTROLS_STORED_SIZE> out{};
  controls_write(c, out.data());
  // Filler that was read in is not carried out again, so the written filler is zero.
  EXPECT_EQ(out[33] | out[34] | out[35], 0);
}

}  // namespace
