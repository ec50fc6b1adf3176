// The password of data/data.dat and data/sfx13.dat. The binary holds it only scrambled
// (byte i XOR (K - i)); it is unscrambled in place, once, just before the first load.
#pragma once

#include <array>
#include <cstddef>

#include "build_config.h"

inline constexpr int DATA_PASSWORD_LENGTH = 6;
inline constexpr int DATA_PASSWORD_K = SKYHOP_PASSWORD_K_VALUE;

// Scrambling and unscrambling are the same XOR.
constexpr void scramble_password(char *text, std::size_t length, int k) {
  for (std::size_t i = 0; i < length; i++) text[i] = char(text[i] ^ char(k - int(i)));
}

// Returns the password as plain text: the first call unscrambles the stored copy in place.
const char *data_password();
