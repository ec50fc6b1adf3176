// The rules name effects by their object index in the effects datafile; the sound layer keeps
// its own names for the same objects. A drift between the two would play the wrong sounds.
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "media/sound.h"

TEST(SoundIds, RulesEffectsAreTheSoundLayersObjects) {
  EXPECT_EQ(EFFECT_MILESTONE, SFX_MILESTONE);
  EXPECT_EQ(EFFECT_HURRY_UP, SFX_HURRY_UP);
  EXPECT_EQ(EFFECT_CLOCK, SFX_CLOCK);
  EXPECT_EQ(EFFECT_IMPACT, SFX_IMPACT);
  EXPECT_EQ(EFFECT_LANDING, SFX_LANDING);
  for (int level = 0; level < 10; ++level) EXPECT_EQ(EFFECT_COMBO[level], SFX_COMBO[level]) << level;
}
