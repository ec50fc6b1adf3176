/*
 * Checks the data password scrambling: XOR with a key that drops by one per byte undoes itself,
 * data_password() gives the build's plain text on every call, and the built game binary never
 * holds that text as is.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/data_password.h"
#include "build_config.h"
#include "support/game_run.h"

TEST(DataPassword, ScrambleIsItsOwnInverseAndUsesKMinusIndex) {
  char text[] = "abcdef";
  scramble_password(text, 6, 10);
  // Key 10 gives masks 10 down to 5 for the six bytes, so byte 0 is XORed with 10 and byte 5 with
  // 5.
  for (int i = 0; i < 6; i++) EXPECT_EQ(text[i], char("abcdef"[i] ^ char(10 - i))) << i;
  scramble_password(text, 6, 10);
  EXPECT_STREQ(text, "abcdef");
}

TEST(DataPassword, UnscramblesToTheBuildSettingOnceAndStaysPlain) {
  EXPECT_STREQ(data_password(), SKYHOP_DATA_PASSWORD_TEXT);
  EXPECT_STREQ(data_password(), SKYHOP_DATA_PASSWORD_TEXT);
}

TEST(DataPassword, GameBinaryHoldsOnlyTheScrambledForm) {
  std::string binary = read_file(std::string(SKYHOP_GAME_DIR) + "/skyhop");
  ASSERT_GT(binary.size(), 1000u);
  EXPECT_EQ(binary.find(SKYHOP_DATA_PASSWORD_TEXT), std::string::npos);
}
