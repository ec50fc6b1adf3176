/*
 * Keeps the data password scrambled in a static buffer built at compile time, and hands out plain
 * text by running the same XOR once more on the first call. The flag stops a later call from
 * scrambling it back.
 */
#include "base/data_password.h"

namespace {

// Evaluated by the compiler: only the scrambled bytes reach the binary.
constexpr std::array<char, DATA_PASSWORD_LENGTH + 1> scrambled() {
  std::array<char, DATA_PASSWORD_LENGTH + 1> text{};
  constexpr const char *plain = SKYHOP_DATA_PASSWORD_TEXT;
  for (int i = 0; i < DATA_PASSWORD_LENGTH; i++) text[i] = plain[i];
  scramble_password(text.data(), DATA_PASSWORD_LENGTH, DATA_PASSWORD_K);
  return text;
}

std::array<char, DATA_PASSWORD_LENGTH + 1> stored_password = scrambled();
bool unscrambled = false;

}  // namespace

const char *data_password() {
  if (!unscrambled) {
    scramble_password(stored_password.data(), DATA_PASSWORD_LENGTH, DATA_PASSWORD_K);
    unscrambled = true;
  }
  return stored_password.data();
}
