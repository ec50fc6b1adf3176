// Steering, jumping, walls and gravity.
#include <gtest/gtest.h>

#include <cmath>

#include "game/rules.h"

namespace {

// Check mode is on here, so the jump tests below show it stops sounds and pitch draws but not
// movement; the player starts falling instead of standing.
game_state airborne_free_space() {
  game_state g;
  g.options.check_mode = 1;
  g.player.state = falling;
  return g;
}

}  // namespace

// Steering adds or takes 0.3 per tick with no friction that tick; steering against the current
// direction first multiplies vx by 0.7; with neither key, vx is multiplied by 0.9.
TEST(Movement, SteeringAndFrictionSequences) {
  struct seq_case {
    const char *what;
    double vx0;
    uint8_t flags;
    std::vector<double> expected;  // vx after each tick
  };
  // Traces: 10 steered left gives 10 x 0.7 - 0.3 = 6.7, then 6.7 x 0.7 - 0.3 = 4.39; with both
  // keys, left wins, so 1 x 0.7 - 0.3 = 0.4; friction gives 2, 1.8, 1.62, 1.458.
  const seq_case cases[] = {
      {"right from rest", 0.001, ACT_RIGHT, {0.301, 0.601, 0.901, 1.201}},
      {"left from rest turns first", 0.001, ACT_LEFT, {0.001 * 0.7 - 0.3, (0.001 * 0.7 - 0.3) - 0.3}},
      {"left while running right at 10", 10, ACT_LEFT, {6.7, 4.39}},
      {"right while running left at -10", -10, ACT_RIGHT, {-6.7, -4.39}},
      {"left has priority over right", 1, ACT_LEFT | ACT_RIGHT, {0.4}},
      {"friction", 2, 0, {1.8, 1.62, 1.458}},
      {"up, down, select and pause are not read", 2, ACT_UP | ACT_DOWN | ACT_SELECT | ACT_PAUSE, {1.8}},
  };
  for (const seq_case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh state per case, so no speed or latch carries over from the case before.
    game_state g;
    g.player.vx = c.vx0;
    for (double want : c.expected) {
      apply_input(g, c.flags);
      // A tolerance, because the decimal expectations are not the exact doubles the repeated steps
      // produce.
      EXPECT_NEAR(g.player.vx, want, 1e-12);
    }
  }
}

TEST(Movement, TurnDampingIsStoredBeforeTheAcceleration) {
  // vx x 0.7 is stored (rounded to double) before 0.3 is taken off, each step in extended
  // precision. One expression for both steps gives ...7b1e0p+0; plain doubles ...7b1e1p+0.
  struct case_ {
    double vx;
    uint8_t flags;
    double after;
  };
  // Hex literals make EXPECT_EQ a bit-exact check; the negative case checks that steering right
  // from a leftward run follows the same rounding.
  const case_ cases[] = {{0x1.7fec018fc5a7cp+1, ACT_LEFT, 0x1.ccb0cefc7b1dfp+0},
                         {-0x1.7fec018fc5a7cp+1, ACT_RIGHT, -0x1.ccb0cefc7b1dfp+0}};
  for (const case_ &c : cases) {
    game_state g;
    g.player.vx = c.vx;
    apply_input(g, c.flags);
    EXPECT_EQ(g.player.vx, c.after) << int(c.flags);
  }
}

// With no input, each tick only multiplies vx by 0.9, so vx shrinks but stays above zero; a
// positive vx still counts as facing right.
TEST(Movement, FrictionNeverStopsThePlayer) {
  game_state g;
  for (int i = 0; i < 5000; ++i) apply_input(g, 0);
  EXPECT_GT(g.player.vx, 0.0);  // still facing right
}

// vy is -2 x |vx|, but at least 12.2 upward (|vx| 6.1 or less gives -12.2; 7.5 gives -15). Spin
// starts only above |vx| 11. The sound follows vy: -15 low, -15.2 to -22 medium, -22.2 high.
TEST(Movement, JumpSpeedSpinAndSound) {
  struct jump_case {
    double vx;
    double vy;
    int spinning;
    int sound;
  };
  const jump_case cases[] = {
      {0, -12.2, 0, CHAR_SOUND_JUMP_LO},       {6.1, -12.2, 0, CHAR_SOUND_JUMP_LO},
      {-6.1, -12.2, 0, CHAR_SOUND_JUMP_LO},    {7.5, -15, 0, CHAR_SOUND_JUMP_LO},
      {7.6, -15.2, 0, CHAR_SOUND_JUMP_MED},    {11, -22, 0, CHAR_SOUND_JUMP_MED},
      {-11.1, -22.2, 1, CHAR_SOUND_JUMP_HI},   {12.2, -24.4, 1, CHAR_SOUND_JUMP_HI},
  };
  for (const jump_case &c : cases) {
    SCOPED_TRACE(c.vx);
    player p;
    p.vx = c.vx;
    // A nonzero angle, so the reset to 0 by start_jump can be seen.
    p.spin_angle = 12345;
    ASSERT_TRUE(start_jump(p));
    EXPECT_EQ(p.state, rising);
    EXPECT_DOUBLE_EQ(p.vy, c.vy);
    EXPECT_EQ(p.spinning, c.spinning);
    EXPECT_EQ(p.spin_angle, 0);
    EXPECT_EQ(p.takeoff_vx, c.vx);
    // The first call set the state to rising, so a second take-off must be refused.
    EXPECT_FALSE(start_jump(p)) << "no jump while airborne";

    EXPECT_EQ(jump_sound(p.vy), c.sound);
  }
}

TEST(Movement, JumpEmitsTheCharacterSoundAndCountsTheJump) {
  game_state g;
  g.settings.rejump = 1;
  g.player.vx = 10;  // 9 after friction: vy -18, the medium sound
  // Mid-screen x, so the expected pan is the centre value 128.
  g.player.x = 320;
  apply_input(g, ACT_JUMP);
  ASSERT_EQ(g.events.sound_count, 1);
  const sound_event &e = g.events.sounds[0];
  EXPECT_EQ(e.source, SOUND_FROM_CHARACTER);
  EXPECT_EQ(e.id, CHAR_SOUND_JUMP_MED);
  EXPECT_EQ(e.pan_rule, PAN_FROM_X);
  EXPECT_EQ(e.pan, 128);
  EXPECT_EQ(e.pitch_rule, PITCH_VARIED);
  // PITCH_VARIED draws a random pitch, so only a range can be checked.
  EXPECT_GE(e.frequency, 900);
  EXPECT_LT(e.frequency, 1300);
  EXPECT_EQ(g.events.jumps, 1);
}

TEST(Movement, CheckModeJumpsSilentlyButCounts) {
  game_state g;
  g.options.check_mode = 1;
  // before and the state are both set to 777 by the chained assignment.
  const double before = g.effect_random_state = 777;
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, rising);
  EXPECT_EQ(g.events.sound_count, 0);
  EXPECT_EQ(g.events.jumps, 1);
  EXPECT_EQ(g.effect_random_state, before) << "no pitch drawn in the replay check";
}

TEST(Movement, JumpLatchWithoutRejump) {
  game_state g;
  g.settings.rejump = 0;
  // Held from the start: nothing until released once.
  for (int i = 0; i < 3; ++i) apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, on_floor);
  // A tick without the button clears the latch to 0, which lets the next press jump.
  apply_input(g, 0);
  EXPECT_EQ(g.player.jump_latch, 0);
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, rising);
  // -1 marks a press used by a jump; it blocks another jump until the button is released.
  EXPECT_EQ(g.player.jump_latch, -1);
  // Still held at the landing: no new jump.
  g.player.state = on_floor;
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, on_floor);
  // Released and pressed in the air: the failed attempt does not latch, the jump comes at the
  // landing.
  g.player.state = falling;
  apply_input(g, 0);
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.jump_latch, 0);
  g.player.state = on_floor;
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, rising);
}

// With rejump, a held button jumps again at each landing, and every jump is counted.
TEST(Movement, RejumpJumpsAgainAtEveryLanding) {
  game_state g;
  g.settings.rejump = 1;
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, rising);
  g.player.state = on_floor;
  apply_input(g, ACT_JUMP);
  EXPECT_EQ(g.player.state, rising);
  EXPECT_EQ(g.events.jumps, 2);
}

// A hit at x 555 (right) or 85 (left) clamps x there and reverses vx scaled by 0.9: 12.2 becomes
// -10.98 and 5 becomes -4.5. Before the move, |vx| is limited to 12.2, so 300 + 20 lands at 312.2.
TEST(Movement, WallsBounce) {
  struct wall_case {
    double x, vx;
    double x_after, vx_after;
  };
  const wall_case cases[] = {
      {550, 12.2, 555, -10.98},
      {90, -12.2, 85, 10.98},
      {551, 5, 555, -4.5},
      {549, 5, 554, 5},  // no contact
      {300, 20, 312.2, 12.2},  // the speed limit applies before the move
  };
  for (const wall_case &c : cases) {
    SCOPED_TRACE(c.x);
    player p;
    p.x = c.x;
    p.vx = c.vx;
    move_player(p, game_settings{});
    EXPECT_DOUBLE_EQ(p.x, c.x_after);
    EXPECT_NEAR(p.vx, c.vx_after, 1e-12);
  }
}

// vy is limited to 12.2 downward and 100 upward before the move: 100 + 12.2 = 112.2, then default
// gravity adds 0.8 to give 13.0; 112.2 - 100 = 12.2. y stops at 1000.
TEST(Movement, VerticalLimitsAndGravity) {
  game_state g = airborne_free_space();
  player &p = g.player;
  p.y = 100;
  p.vy = 30;  // limited to 12.2 before the move, then gravity
  move_player(p, game_settings{});
  EXPECT_DOUBLE_EQ(p.y, 112.2);
  EXPECT_DOUBLE_EQ(p.vy, 13.0);
  p.vy = -150;
  move_player(p, game_settings{});
  EXPECT_DOUBLE_EQ(p.y, 12.2);
  p.y = 995;
  p.vy = 12.2;
  move_player(p, game_settings{});
  EXPECT_EQ(p.y, 1000);  // lowest y
  // Standing players get no gravity.
  player s;
  move_player(s, game_settings{});
  EXPECT_EQ(s.vy, 0);
  EXPECT_EQ(s.y, 431);
}

// Ticks from a standing take-off until the state leaves rising, one per gravity setting; the
// 100-tick cap stops a runaway loop.
TEST(Movement, RisingTicksByGravity) {
  const int expected[3] = {21, 16, 13};
  for (int setting = 0; setting < 3; ++setting) {
    game_settings s;
    s.gravity = setting;
    player p;
    ASSERT_TRUE(start_jump(p));
    int ticks = 0;
    while (p.state == rising && ticks < 100) {
      move_player(p, s);
      ++ticks;
    }
    EXPECT_EQ(ticks, expected[setting]) << "gravity " << setting;
    EXPECT_EQ(p.state, peaked);
  }
}

TEST(Movement, GravityIsAddedWithExtendedPrecision) {
  // (0.8 + g) + vy keeps the inexact sum 0.8 + 0.2 (or 0.8 - 0.2) in extended precision; plain
  // double arithmetic rounds it first and ends one unit lower in the last place after these
  // ticks of a full-speed jump.
  struct case_ {
    int gravity;
    int ticks;
    double vy;
  };
  // The expected vy values are in hex, so EXPECT_EQ checks the last bit.
  const case_ cases[] = {{2, 24, -0x1.999999999997fp-2}, {0, 40, -0x1.99999999998a9p-2}};
  for (const case_ &c : cases) {
    player p;
    p.state = rising;
    p.vy = -24.4;
    game_settings s;
    s.gravity = c.gravity;
    for (int i = 0; i < c.ticks; ++i) move_player(p, s);
    EXPECT_EQ(p.vy, c.vy) << "gravity " << c.gravity;
  }
}

// A running death timer still lets steering add 0.3, but the jump is ignored and not counted.
TEST(Movement, DeadPlayerIsSteeredButCannotJump) {
  game_state g;
  g.player.death_timer = 1;
  g.player.state = falling;
  g.player.vx = 0;
  apply_input(g, ACT_RIGHT | ACT_JUMP);
  EXPECT_DOUBLE_EQ(g.player.vx, 0.3);
  EXPECT_EQ(g.player.state, falling);
  EXPECT_EQ(g.events.jumps, 0);
}

TEST(Movement, PanFollowsX) {
  // Pan is x / 640 x 192 + 32, truncated: 32 at the left edge and 224 at 640.
  EXPECT_EQ(pan_from_x(0), 32);
  EXPECT_EQ(pan_from_x(640), 224);
  EXPECT_EQ(pan_from_x(320), 128);
  EXPECT_EQ(pan_from_x(85), 57);   // 85/640*192+32 = 57.5
  EXPECT_EQ(pan_from_x(555), 198);  // 198.5
}
