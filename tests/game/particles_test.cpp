// The star particles: a fixed pool, cosmetic draws in a fixed order, never in the replay check.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/rules.h"
#include "game/tick.h"

// Slots 0 and 1 are live and slot 2 is free, so the spawn must take slot 2. The probe copy draws
// the same three values ahead to predict the result.
TEST(Particles, SpawnTakesTheLowestFreeSlotAndDrawsThreeValues) {
  game_state g;
  g.effect_random_state = 5000;
  g.particles[0].life = 3;
  g.particles[2].life = 0;
  g.particles[1].life = 9;
  double probe = g.effect_random_state;
  const int r1 = effect_random(probe), r2 = effect_random(probe), r3 = effect_random(probe);
  ASSERT_EQ(spawn_particle(g, 320, -16), 2);
  const particle &p = g.particles[2];
  EXPECT_EQ(p.life, 255);
  // Positions and speeds are 16.16 fixed point, 65536 per pixel.
  EXPECT_EQ(p.x, 320 * 65536);
  EXPECT_EQ(p.y, -16 * 65536);
  // r1 % 50 - 25 lies in -25..24, so vx spans -2.5 to 2.4 pixels per tick; vy is five times
  // smaller.
  EXPECT_EQ(p.vx, ((r1 % 50 - 25) * 65536) / 10);
  EXPECT_EQ(p.vy, ((r2 % 50 - 25) * 65536) / 50);
  EXPECT_EQ(p.frame, r3 % 8);
  // The spawn advances the shared effect state by exactly three draws.
  EXPECT_EQ(g.effect_random_state, probe);
  EXPECT_LE(std::abs(p.vx), 163840);  // at most 2.5 pixels per tick
}

// With every slot live, the spawn returns -1, draws nothing and changes no particle.
TEST(Particles, FullPoolSpawnsNothing) {
  game_state g;
  for (particle &p : g.particles) p.life = 1;
  g.effect_random_state = 777;
  const auto before = g.particles;
  EXPECT_EQ(spawn_particle(g, 1, 1), -1);
  EXPECT_EQ(g.effect_random_state, 777);
  for (int i = 0; i < PARTICLE_COUNT; ++i) EXPECT_EQ(g.particles[i].x, before[i].x);
}

// Each update ages a particle by one, moves it by its speed and adds 19661 (about 0.3 pixel) to
// vy. One draw decides a frame change (r % 5 == 1), and a second draw picks the frame only then.
TEST(Particles, UpdateMovesFallsAndSometimesChangesFrame) {
  int changed = 0, kept = 0;
  double state = 3333;
  // The state carries over between iterations, so over 200 runs both branches happen.
  for (int i = 0; i < 200; ++i) {
    // Fields in order: life, x, y, vx, vy, frame.
    particle p{100, 10 * 65536, 20 * 65536, 65536, -65536, 3};
    double probe = state;
    const int r = effect_random(probe);
    const int frame = r % 5 == 1 ? effect_random(probe) % 8 : 3;
    update_particle(p, state);
    EXPECT_EQ(p.life, 99);
    EXPECT_EQ(p.x, 11 * 65536);
    EXPECT_EQ(p.y, 19 * 65536);
    EXPECT_EQ(p.vy, -65536 + 19661);
    EXPECT_EQ(p.frame, frame);
    EXPECT_EQ(state, probe);
    (r % 5 == 1 ? changed : kept)++;
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(kept, 0);
}

// A trail star spawns only while spinning, with a combo timer running, stars at STARS_LOTS and
// check mode off. In check mode the whole step is skipped, so even live particles do not age.
TEST(Particles, SomersaultTrailOnlyDuringACombo) {
  struct case_ {
    int32_t spinning, combo_timer, stars, check_mode;
    int spawned;
  };
  const case_ cases[] = {{1, 50, STARS_LOTS, 0, 1}, {0, 50, STARS_LOTS, 0, 0}, {1, 0, STARS_LOTS, 0, 0},
                         {1, 50, 1, 0, 0},          {1, 50, STARS_LOTS, 1, 0}};
  for (const case_ &c : cases) {
    game_state g;
    g.options.check_mode = c.check_mode;
    g.options.stars = c.stars;
    g.player.spinning = c.spinning;
    g.player.combo_timer = c.combo_timer;
    // Fractional coordinates show that the spawn truncates x to 300 pixels.
    g.player.x = 300.9;
    g.player.y = 200.7;
    g.particles[5].life = 10;
    particle_step(g);
    EXPECT_EQ(g.particles[0].life != 0, c.spawned == 1);
    if (c.spawned) {
      // Spawned at the feet minus 16, then updated in the same step like every live particle.
      EXPECT_EQ(g.particles[0].life, 254);
      EXPECT_EQ(g.particles[0].x, 300 * 65536 + g.particles[0].vx);
    }
    EXPECT_EQ(g.particles[5].life, c.check_mode ? 10 : 9);
  }
}

// Reaching the milestone floor spawns 50 stars at y 480, with x from (r % 600) + 20 pixels and vy
// from 0 down to -19.9 pixels.
TEST(Particles, MilestoneFountain) {
  game_state g;
  g.player.floor = 100;
  g.next_milestone = 100;
  milestone_step(g);
  int live = 0;
  for (const particle &p : g.particles) {
    if (p.life == 0) continue;
    ++live;
    EXPECT_EQ(p.y, 480 * 65536);
    EXPECT_GE(p.x, 20 * 65536);
    EXPECT_LT(p.x, 620 * 65536);
    EXPECT_LE(p.vy, 0);
    EXPECT_GT(p.vy, -20 * 65536);
  }
  EXPECT_EQ(live, 50);
}

TEST(Particles, MilestoneDrawsEachStarsSpeedEvenWhenThePoolIsFull) {
  // 50 stars wanted, 3 free slots (12, 200, 511). Every star draws its x, then its speed; the
  // three that get a slot draw their three spawn values in between.
  game_state g;
  for (particle &p : g.particles) p.life = 100;
  for (int free_slot : {12, 200, 511}) g.particles[free_slot].life = 0;
  g.player.floor = 100;
  g.next_milestone = 100;
  g.effect_random_state = 4321;

  double probe = g.effect_random_state;
  std::vector<std::pair<int, int>> expected;  // x, vy of the stars that got a slot
  for (int star = 0; star < 50; ++star) {
    const int r1 = effect_random(probe);
    // Free slots fill in order, so the first three stars take 12, 200 and 511.
    const bool slot = star < 3;
    if (slot)
      for (int k = 0; k < 3; ++k) effect_random(probe);
    const int r2 = effect_random(probe);
    if (slot) expected.push_back({((r1 % 600) + 20) * 65536, -((r2 % 200) * 65536) / 10});
  }
  milestone_step(g);
  EXPECT_EQ(g.effect_random_state, probe);  // 50 x 2 + 3 x 3 draws
  int i = 0;
  for (int free_slot : {12, 200, 511}) {
    const particle &p = g.particles[free_slot];
    EXPECT_EQ(p.life, 255);
    EXPECT_EQ(p.x, expected[i].first) << free_slot;
    EXPECT_EQ(p.vy, expected[i].second) << free_slot;
    ++i;
  }
}

// The first call finds no free slot and draws nothing; the second finds slot 7, so one star takes
// five draws.
TEST(Particles, ComboStarsDrawOnlyForStarsThatGotASlot) {
  game_state g;
  for (particle &p : g.particles) p.life = 100;
  g.effect_random_state = 4321;
  combo_reward(g, 30);  // level 3: 16 stars wanted, none placed
  EXPECT_EQ(g.effect_random_state, 4321);
  g.particles[7].life = 0;
  double probe = g.effect_random_state;
  for (int k = 0; k < 5; ++k) effect_random(probe);  // spawn's three, then the two speeds
  combo_reward(g, 30);
  EXPECT_EQ(g.effect_random_state, probe);
}
