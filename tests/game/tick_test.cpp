// The order of the rules within a tick, the loop's counters, and the rules part of a new game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/new_game.h"
#include "game/rules.h"
#include "game/state_hash.h"
#include "game/sim_support.h"
#include "game/tick.h"

TEST(Tick, JumpingOffAFloorThatScrollsAwayRises) {
  // The floor in the lowest row leaves the map in this tick's new-row step; a jump started in
  // the same tick comes first, so the player rises instead of falling.
  struct case_ {
    uint8_t flags;
    int state;
  };
  for (const case_ c : {case_{ACT_JUMP, rising}, case_{0, falling}}) {
    game_state g = started_game();
    clear_rows(g.map);
    put_floor(g.map, 0, 0, 40, 1);
    g.map.scroll = 16 * 10 + 15;  // surface 479
    g.speed_level = 1;
    g.player.x = 300;
    g.player.y = 478;
    begin_loop_iteration(g);
    simulation_tick(g, c.flags);
    EXPECT_EQ(g.player.state, c.state) << int(c.flags);
    EXPECT_EQ(g.map.scroll, 16 * 11);
  }
}

TEST(Tick, LandingInTheTickAComboExpiresRewardsTheOldComboFirst) {
  game_state g = started_game(1000, 0);
  clear_rows(g.map);
  put_floor(g.map, 7, 0, 40, 5 * 2 + 1);  // floor 2, surface 352
  player &p = g.player;
  p.state = falling;
  p.x = 300;
  p.y = 350;
  p.vy = 5;
  p.combo_timer = 1;
  p.combo_jumps = 2;
  p.combo_floors = 5;
  begin_loop_iteration(g);
  simulation_tick(g, 0);
  EXPECT_EQ(p.state, on_floor);
  EXPECT_DOUBLE_EQ(p.y, 351);
  ASSERT_EQ(g.events.combo_count, 1);
  EXPECT_EQ(g.events.combos[0].floors, 5);
  EXPECT_EQ(p.combo_points, 25);
  EXPECT_EQ(p.combo_floors, 2);  // the landing starts the next combo
  EXPECT_EQ(p.combo_jumps, 1);
  EXPECT_EQ(p.combo_timer, COMBO_TIME);
  EXPECT_EQ(p.floor, 2);
  // Sounds in rule order: the landing, then the combo.
  ASSERT_EQ(g.events.sound_count, 2);
  EXPECT_EQ(g.events.sounds[0].id, EFFECT_LANDING);
  EXPECT_EQ(g.events.sounds[1].id, EFFECT_COMBO[0]);
}

TEST(Tick, FirstTicksOfAGame) {
  game_state g = started_game();
  // Standing still: the shaft does not move, nothing counts.
  for (int i = 0; i < 500; ++i) run_loop_iteration(g, 0, false);
  EXPECT_EQ(g.map.scroll, 0);
  EXPECT_EQ(g.player.state, on_floor);
  EXPECT_DOUBLE_EQ(g.player.y, 431);
  EXPECT_EQ(g.hurry_counter, 0);
  EXPECT_EQ(g.clock_counter, 0);
  EXPECT_EQ(g.tick_count, 500);
  EXPECT_EQ(g.speed_level, -1);
  EXPECT_EQ(g.player.floor, 0);
}

TEST(Tick, SpinningTurnsTheSomersault) {
  game_state g = started_game();
  g.player.vx = 12.2 / 0.9;  // 12.2 after friction
  begin_loop_iteration(g);
  simulation_tick(g, ACT_JUMP);
  EXPECT_EQ(g.player.spinning, 1);
  EXPECT_EQ(g.player.spin_angle, 0x80000);
  for (int i = 0; i < 31; ++i) run_loop_iteration(g, 0, false);
  EXPECT_EQ(g.player.spin_angle, 32 * 0x80000);  // one turn in 32 ticks
}

TEST(Tick, LiveGameEndsThirteenTicksAfterDeath) {
  game_state g = started_game(1000, 0);
  clear_rows(g.map);  // nothing to stand on
  g.player.state = falling;
  int death_tick = -1, end_tick = -1;
  for (int t = 0; t < 300 && end_tick < 0; ++t) {
    const loop_step_result r = run_loop_iteration(g, 0, false);
    if (g.events.player_died) {
      death_tick = t;
      EXPECT_EQ(r.death_timer_after_tick, 1);
    }
    if (r.death_timer_after_tick > 100) end_tick = t;
  }
  ASSERT_GE(death_tick, 0);
  EXPECT_EQ(end_tick - death_tick, 13);
}

TEST(Tick, ImpactShakesTheScreen) {
  game_state g = started_game(1000, 0);
  clear_rows(g.map);
  g.player.state = falling;
  g.player.y = 535;
  loop_step_result r;
  bool impact = false;
  for (int t = 0; t < 5 && !impact; ++t) {
    r = run_loop_iteration(g, 0, false);
    for (int i = 0; i < g.events.sound_count; ++i) impact |= g.events.sounds[i].id == EFFECT_IMPACT;
  }
  ASSERT_TRUE(impact);  // floor 0: in the tick of death
  EXPECT_GE(r.shake_offset, 0);
  EXPECT_LT(r.shake_offset, 8);
  EXPECT_EQ(g.player.shake_timer, 23);
  for (int t = 0; t < 23; ++t) r = run_loop_iteration(g, 0, false);
  EXPECT_EQ(g.player.shake_timer, 0);
  EXPECT_EQ(run_loop_iteration(g, 0, false).shake_offset, -1);
}

TEST(Tick, StartPlayResetsTheLoopCounters) {
  game_state g = started_game();
  for (int i = 0; i < 10; ++i) run_loop_iteration(g, ACT_RIGHT, false);
  g.map.scroll = 300;
  g.hurry_counter = g.clock_counter = 77;
  g.combos_done = g.combo_floors_total = 3;
  g.next_milestone = 150;
  g.fall_timer = 9;
  g.banner_timer = 70;
  start_play(g);
  EXPECT_EQ(g.tick_count, 0);
  EXPECT_EQ(g.map.scroll, 0);
  EXPECT_EQ(g.hurry_counter, 0);
  EXPECT_EQ(g.clock_counter, 0);
  EXPECT_EQ(g.combos_done, 0);
  EXPECT_EQ(g.combo_floors_total, 0);
  EXPECT_EQ(g.next_milestone, 50);
  EXPECT_EQ(g.fall_timer, 0);
  EXPECT_EQ(g.banner_timer, 69);  // the one animation step
}

TEST(Tick, BannerZoom) {
  game_state g;
  g.banner_timer = 80;
  std::vector<int32_t> scale;
  while (g.banner_timer != 0) {
    animation_step(g, false);
    scale.push_back(g.banner_scale);
  }
  ASSERT_EQ(scale.size(), 80u);
  EXPECT_EQ(scale[19], 20 * 3277);  // grows while the timer is above 60
  EXPECT_EQ(scale[70], 20 * 3277);  // shrinks only while it is below 10: 9 steps
  EXPECT_EQ(scale[71], 20 * 3277 - 6554);
  EXPECT_EQ(scale[79], 20 * 3277 - 9 * 6554);
}

// The two steps of a new game leave room for the shell's chores between them: after the first,
// who drives the game, its settings and its seed are fixed and nothing of the map is built; the
// second builds the same shaft the two steps in one call build.
TEST(NewGame, SettingsAndSeedThenMapAndPlayer) {
  struct row { const char *name; int32_t from_replay; int32_t custom_game; int32_t chosen_seed; int32_t check; };
  const row rows[] = {
      {"live classic", 0, 0, -1, 0},
      {"live custom", 0, 1, -1, 0},
      {"daily seed", 0, 0, 40000, 0},
      {"replay checked", 1, 0, -1, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    new_game_setup setup;
    setup.now_seconds = 99;
    setup.from_replay = r.from_replay;
    setup.replay_settings = classic_settings(0);
    setup.replay_seed = 5;
    setup.custom_game = r.custom_game;
    setup.custom_settings = classic_settings(0);
    setup.custom_settings.gravity = 2;
    setup.chosen_seed = r.chosen_seed;

    game_state whole;
    whole.options.check_mode = r.check;
    new_game_rules(whole, setup);

    game_state g;
    g.options.check_mode = r.check;
    new_game_settings(g, setup);
    EXPECT_EQ(g.recording, r.from_replay ? 0 : 1);
    EXPECT_EQ(g.custom_game, r.custom_game);
    EXPECT_EQ(g.seed, whole.seed);
    if (r.chosen_seed >= 0) {
      EXPECT_EQ(g.seed, r.chosen_seed % (GAME_RAND_MAX + 1));
    }
    if (r.from_replay) {
      EXPECT_EQ(g.seed, 5);
    }
    for (int i = 0; i < ROW_COUNT; ++i) ASSERT_EQ(g.map.rows[i].counter, 0) << "row " << i;

    new_game_map(g);
    EXPECT_EQ(game_state_hash(g), game_state_hash(whole));
    EXPECT_EQ(g.player.floor, 0);
  }
}

TEST(NewGame, StartValues) {
  game_state g = started_game(1234, 0);
  const player &p = g.player;
  EXPECT_DOUBLE_EQ(p.x, 200);
  EXPECT_DOUBLE_EQ(p.y, 431);
  EXPECT_DOUBLE_EQ(p.vx, 0.001);
  EXPECT_EQ(p.state, on_floor);
  EXPECT_EQ(p.jump_latch, 1);
  EXPECT_EQ(g.speed_level, -1);
  EXPECT_EQ(g.hurry_text_y, 480);
  EXPECT_EQ(g.recording, 1);
  EXPECT_EQ(g.custom_game, 0);
  EXPECT_TRUE(is_classic(g.settings));
  EXPECT_EQ(g.settings.rejump, 1);
  EXPECT_GE(g.seed, 0);
  EXPECT_LE(g.seed, GAME_RAND_MAX);
  EXPECT_GE(g.effect_random_state, 0);
  EXPECT_LT(g.effect_random_state, 102392);
}

TEST(NewGame, ReplacesEverythingOfThePreviousGame) {
  game_state g = started_game(1234, 0);
  play_bot(g, 3000);
  ASSERT_GT(g.player.floor, 10);
  new_game_setup setup;
  setup.now_seconds = 1234;
  new_game_rules(g, setup);
  start_play(g);
  game_state fresh = started_game(1234, 0);
  EXPECT_EQ(g.map.rows[31].counter, fresh.map.rows[31].counter);
  EXPECT_EQ(g.player.floor, 0);
  EXPECT_EQ(g.player.combo_points, 0);
  EXPECT_EQ(g.speed_ups, 0);
  for (const particle &p : g.particles) ASSERT_EQ(p.life, 0);
}

TEST(NewGame, SameSecondSameShaft) {
  const game_state a = started_game(1600000000u);
  game_state b;
  for (int i = 0; i < 37; ++i) game_rand(b.rng);  // whatever came before
  b.options.check_mode = 1;
  new_game_setup s;
  s.now_seconds = 1600000000u;
  new_game_rules(b, s);
  EXPECT_EQ(a.seed, b.seed);
  for (int i = 0; i < ROW_COUNT; ++i) {
    EXPECT_EQ(a.map.rows[i].left, b.map.rows[i].left);
    EXPECT_EQ(a.map.rows[i].right, b.map.rows[i].right);
  }
  EXPECT_EQ(a.rng.next, b.rng.next);
  EXPECT_NE(started_game(1600000001u).seed, a.seed);
}

TEST(NewGame, ReplayRebuildsTheRecordedShaft) {
  const game_state recorded = started_game(424242u);
  game_state viewer;
  for (int i = 0; i < 1000; ++i) game_rand(viewer.rng);
  new_game_setup s;
  s.from_replay = 1;
  s.replay_settings = recorded.settings;
  s.replay_seed = recorded.seed;
  new_game_rules(viewer, s);
  EXPECT_EQ(viewer.recording, 0);
  EXPECT_EQ(viewer.seed, recorded.seed);
  EXPECT_EQ(viewer.rng.next, recorded.rng.next);
  for (int i = 0; i < ROW_COUNT; ++i) EXPECT_EQ(viewer.map.rows[i].left, recorded.map.rows[i].left);
}

TEST(NewGame, CustomGameFlag) {
  struct case_ {
    game_settings settings;
    int32_t custom;
  };
  game_settings slow = classic_settings(1);
  slow.start_speed = 4;
  game_settings no_shrink = classic_settings(0);
  no_shrink.floor_shrink = 0;
  const case_ cases[] = {{classic_settings(0), 0}, {classic_settings(1), 0}, {slow, 1}, {no_shrink, 1}};
  for (const case_ &c : cases) {
    game_state g;
    g.custom_game = 1;  // left over from an earlier game
    new_game_setup s;
    s.from_replay = 1;
    s.replay_settings = c.settings;
    new_game_rules(g, s);
    EXPECT_EQ(g.custom_game, c.custom);
    EXPECT_EQ(g.settings.rejump, c.settings.rejump);
  }
  // A new custom game takes the five custom values and the player's rejump option.
  game_settings custom = slow;
  custom.rejump = 1;
  game_state g;
  new_game_setup s;
  s.custom_game = 1;
  s.custom_settings = custom;
  s.rejump = 0;
  new_game_rules(g, s);
  EXPECT_EQ(g.custom_game, 1);
  EXPECT_EQ(g.settings.start_speed, 4);
  EXPECT_EQ(g.settings.rejump, 0);
  // A classic game ignores the custom values.
  s.custom_game = 0;
  new_game_rules(g, s);
  EXPECT_TRUE(is_classic(g.settings));
}

TEST(NewGame, DamagedSettingsAreClampedWhereTheRulesUseThem) {
  game_settings wild;
  wild.floor_size = 9;
  wild.start_speed = -3;
  wild.gravity = 7;
  EXPECT_FALSE(settings_in_range(wild));
  EXPECT_EQ(effective_floor_size(wild), 4);
  EXPECT_EQ(effective_start_speed(wild), 0);
  EXPECT_EQ(effective_gravity(wild), 2);
  EXPECT_TRUE(settings_in_range(classic_settings(1)));
  // A game with them runs.
  game_state g;
  new_game_setup s;
  s.from_replay = 1;
  s.replay_settings = wild;
  new_game_rules(g, s);
  start_play(g);
  play_bot(g, 2000);
  EXPECT_EQ(g.speed_level, 5);  // start_speed -3 plays as 0
  EXPECT_GT(g.tick_count, 100);
}
