// The floor test: landing, standing, balancing and walking off.
#include <gtest/gtest.h>

#include "game/rules.h"

namespace {

// One floor at row index i of an otherwise empty map.
game_state one_floor(int i, int left, int right, int scroll) {
  game_state g;
  clear_floor_map(g.map);
  g.map.scroll = scroll;
  floor_row &r = g.map.rows[i];
  r.kind = ROW_FLOOR;
  r.left = left;
  r.right = right;
  r.counter = 1;
  return g;
}

}  // namespace

TEST(Collision, FloorTestTable) {
  // Floor cells 10..20 at row 4 with scroll 5: surface y 405, span 158..337.
  struct collide_case {
    const char *what;
    int state;
    int x_old, y_old;
    double x, y;
    int state_after;
    double x_after, y_after;
    int edge_after;
    bool lands;
  };
  const collide_case cases[] = {
      {"standing in the middle", on_floor, 250, 404, 250, 404, on_floor, 250, 404, 0, false},
      {"left foot on the right end", on_floor, 348, 404, 348, 404, on_floor, 348, 404, 1, false},
      {"one pixel further walks off", on_floor, 349, 404, 349, 404, falling, 349, 404, 0, false},
      {"right foot on the left end", on_floor, 147, 404, 147, 404, on_floor, 147, 404, 2, false},
      {"one pixel further left walks off", on_floor, 146, 404, 146, 404, falling, 146, 404, 0, false},
      {"falls from 400 to 410", falling, 250, 400, 250, 410.5, on_floor, 250, 404, 0, true},
      {"falls at full speed", peaked, 250, 395, 250, 407.2, on_floor, 250, 404, 0, true},
      {"new y + 1 exactly on the surface", falling, 250, 396, 250, 404, on_floor, 250, 404, 0, true},
      {"still above the surface", falling, 250, 390, 250, 403, falling, 250, 403, 0, false},
      {"diagonal: lands where the path crossed", falling, 300, 396, 312, 408, on_floor, 308, 404, 0,
       true},
      {"diagonal: only the right foot crossed", falling, 150, 396, 146, 408, on_floor, 147, 404, 2,
       true},
      {"rising passes through", rising, 250, 410, 250, 400, rising, 250, 400, 0, false},
      {"rising with one foot over the end", rising, 348, 410, 348, 400, rising, 348, 400, 1, false},
      {"peaked, no floor crossed", peaked, 250, 380, 250, 382, falling, 250, 382, 0, false},
  };
  for (const collide_case &c : cases) {
    SCOPED_TRACE(c.what);
    game_state g = one_floor(4, 10, 20, 5);
    player &p = g.player;
    p.state = c.state;
    p.x = c.x;
    p.y = c.y;
    p.vy = c.state == rising ? -5 : 7;
    p.spinning = 1;
    p.edge_state = 0;
    collide_floors(g, c.x_old, c.y_old);
    EXPECT_EQ(p.state, c.state_after);
    EXPECT_DOUBLE_EQ(p.x, c.x_after);
    EXPECT_DOUBLE_EQ(p.y, c.y_after);
    EXPECT_EQ(p.edge_state, c.edge_after);
    EXPECT_EQ(g.events.sound_count, c.lands ? 1 : 0);
    if (c.lands) {
      EXPECT_EQ(p.vy, 0);
      EXPECT_EQ(p.spinning, 0);
      const sound_event &e = g.events.sounds[0];
      EXPECT_EQ(e.source, SOUND_FROM_EFFECTS);
      EXPECT_EQ(e.id, EFFECT_LANDING);
      EXPECT_EQ(e.pan, pan_from_x(c.x)) << "panned from x before the snap";
      EXPECT_EQ(e.pitch_rule, PITCH_VARIED);
    } else {
      EXPECT_EQ(p.spinning, 1);
    }
  }
}

TEST(Collision, DiagonalLandingPanUsesTheUncorrectedX) {
  game_state g = one_floor(4, 10, 20, 5);
  g.player.state = falling;
  g.player.x = 312;
  g.player.y = 408;
  collide_floors(g, 300, 396);
  ASSERT_EQ(g.events.sound_count, 1);
  EXPECT_EQ(g.events.sounds[0].pan, 125);  // 312 -> 125, the snapped 308 would give 124
  EXPECT_EQ(g.player.x, 308);
}

TEST(Collision, NoFloorRowLeavesEdgeStateAlone) {
  struct case_ {
    int state, after;
  };
  for (const case_ c : {case_{on_floor, falling}, case_{peaked, falling}, case_{rising, rising},
                        case_{falling, falling}}) {
    game_state g = one_floor(4, 10, 20, 5);
    g.player.state = c.state;
    g.player.edge_state = 2;
    g.player.x = 250;
    g.player.y = 300;
    collide_floors(g, 250, 300);
    EXPECT_EQ(g.player.state, c.after);
    EXPECT_EQ(g.player.edge_state, 2);
  }
}

TEST(Collision, FloorScrolledOutOfTheMapDropsTheStandingPlayer) {
  // The lowest row's floor at the largest sub-row offset: surface 479, the player at 478.
  game_state g = one_floor(0, 0, 40, 15);
  g.player.x = 300;
  g.player.y = 478;
  collide_floors(g, 300, 478);
  EXPECT_EQ(g.player.state, on_floor);
  // One more pixel of scroll wraps the offset and the new row pushes that floor out.
  g.map.scroll += 1;
  g.player.y += 1;
  generate_row(g.map, g.settings, g.rng);
  collide_floors(g, 300, 479);
  EXPECT_EQ(g.player.state, falling);
}

TEST(Collision, HalfPixelCrossingsRoundInExtendedPrecision) {
  // Floor cells 5..6 (span 78..113, W 35) with its surface at 405; a slow fall from y 404 to 405
  // whose left-foot path crosses the surface line exactly half-way between two pixels. The snap
  // is trunc(u x W + 0.5) with u = num / (W x dy) kept in extended precision: at the first
  // crossing (101.5) that gives 102, where double arithmetic gives 101; at the second (107.5) it
  // gives 107, where double arithmetic gives 108.
  struct case_ {
    int x_old;
    double x;
    double x_after;
  };
  for (const case_ c : {case_{119, 106.25, 113}, case_{125, 112.5, 118}}) {
    SCOPED_TRACE(c.x_old);
    game_state g = one_floor(4, 5, 6, 5);
    g.player.state = falling;
    g.player.x = c.x;
    g.player.y = 405.5;
    collide_floors(g, c.x_old, 404);
    EXPECT_EQ(g.player.state, on_floor);
    EXPECT_EQ(g.player.edge_state, 1);  // the right foot's path lies beyond the floor's end
    EXPECT_EQ(g.player.x, c.x_after);
    EXPECT_EQ(g.player.y, 404);
  }
}
