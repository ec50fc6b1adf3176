// The action bits of input_flags: the one byte of input the rules read each tick. Input devices
// produce them, replays store them, the simulation reads them; the bits belong here, with the
// rules, so the simulation needs nothing from the layers above it.
#pragma once

#include <cstdint>

// 0x80 is never produced by input: the replay stream uses it as its end mark.
enum : uint8_t {
  ACT_LEFT = 0x01,
  ACT_RIGHT = 0x02,
  ACT_UP = 0x04,
  ACT_DOWN = 0x08,
  ACT_JUMP = 0x10,
  ACT_SELECT = 0x20,
  ACT_PAUSE = 0x40,
};

// Every action bit but pause: what "any key" means to a screen that pause does not end.
inline constexpr uint8_t ACT_ANY_BUT_PAUSE = 0xBF;
