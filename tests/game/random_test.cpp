// The game's generator is fixed forever (stored replays hold only a seed): pin its sequence.
#include <gtest/gtest.h>

#include "game/random.h"

TEST(GameRandom, ClassicSequenceFromSeedOne) {
  // The first values of the classic portable rand() with its default seed of 1.
  game_random r;
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  for (int v : expected) EXPECT_EQ(game_rand(r), v);
}

TEST(GameRandom, SrandRestartsTheSequenceAndStaysInRange) {
  game_random a, b;
  game_srand(a, 123456789u);
  game_srand(b, 123456789u);
  for (int i = 0; i < 10000; ++i) {
    const int v = game_rand(a);
    ASSERT_EQ(v, game_rand(b));
    ASSERT_GE(v, 0);
    ASSERT_LE(v, GAME_RAND_MAX);
  }
  game_srand(a, 1);
  EXPECT_EQ(game_rand(a), 16838);
}

TEST(EffectRandom, MultipliesWrapsAndTakesTheFraction) {
  double s = 1000.0;
  // 1000 * 1.4294484665 = 1429.4484665; fraction .4484665 * 65535 = 29390.3...
  EXPECT_EQ(effect_random(s), 29390);
  EXPECT_DOUBLE_EQ(s, 1429.4484665);
  double big = 60000.0;
  // 85766.90799 - 65535 = 20231.90799
  const int v = effect_random(big);
  EXPECT_NEAR(big, 20231.90799, 1e-6);
  EXPECT_EQ(v, static_cast<int>((big - 20231) * 65535));
  double zero = 0;
  EXPECT_EQ(effect_random(zero), 0);
  for (int i = 0; i < 1000; ++i) {
    const int w = effect_random(big);
    ASSERT_GE(w, 0);
    ASSERT_LE(w, 65534);
  }
}

TEST(EffectRandom, StateIsRoundedToDoubleFromExtendedPrecision) {
  // The product and the wrap are computed in extended precision and rounded once when stored;
  // plain double arithmetic ends one unit lower in the last place at the 30th draw from 3.
  double s = 3;
  for (int i = 0; i < 30; ++i) effect_random(s);
  EXPECT_EQ(s, 0x1.a034095a41b5cp+10);
}
