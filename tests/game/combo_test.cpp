// Combos, scoring, runs of equal jumps, milestones and the edge sound.
#include <gtest/gtest.h>

#include <vector>

#include "game/rules.h"
#include "game/tick.h"

namespace {

// Drives the combo timer and the floor check as the tick does (steps 9 and 10) for a player
// standing in map row 2, whose counter decides the floor under the player.
struct combo_rig {
  game_state g;
  std::vector<combo_report> combos;
  std::vector<run_report> runs;
  std::vector<int32_t> ratings;
  int ticks = 0;
  int reward_tick = -1;

  combo_rig() {
    g.recording = 1;
    g.options.check_mode = 1;
    clear_floor_map(g.map);
    g.player.y = 431;
  }
  void collect() {
    for (int i = 0; i < g.events.combo_count; ++i) {
      combos.push_back(g.events.combos[i]);
      reward_tick = ticks;
    }
    for (int i = 0; i < g.events.run_count; ++i) runs.push_back(g.events.runs[i]);
    for (int i = 0; i < g.events.rating_count; ++i) ratings.push_back(g.events.rating_levels[i]);
  }
  void tick(int32_t floor) {
    ++ticks;
    g.events = {};
    g.map.rows[2].counter = 5 * floor + 1;
    combo_timer_step(g);
    floor_check(g);
    collect();
  }
  void stand(int32_t floor, int n) {
    for (int i = 0; i < n; ++i) tick(floor);
  }
  // Ticks in the air: the combo timer runs, no floor check.
  void air(int n) {
    for (int i = 0; i < n; ++i) {
      ++ticks;
      g.events = {};
      combo_timer_step(g);
      collect();
    }
  }
  void die() {
    g.events = {};
    g.player.y = 541;
    death_step(g);
    collect();
  }
};

}  // namespace

TEST(Combo, TwoThreeTwoMakesSevenFloorsAndFortyNinePoints) {
  combo_rig r;
  r.stand(0, 5);
  r.tick(2);
  r.stand(2, 50);
  r.tick(5);
  r.stand(5, 98);  // the timer restarts at every multi-floor landing; 99 would be too late
  r.tick(7);
  const int last_landing = r.ticks;
  r.stand(7, 100);
  ASSERT_EQ(r.combos.size(), 1u);
  EXPECT_EQ(r.reward_tick, last_landing + 100);
  EXPECT_EQ(r.combos[0].start_floor, 0);
  EXPECT_EQ(r.combos[0].end_floor, 7);
  EXPECT_EQ(r.combos[0].floors, 7);
  EXPECT_EQ(r.g.player.combo_jumps, 3);
  EXPECT_EQ(r.g.player.combo_points, 49);
  EXPECT_EQ(r.g.player.best_combo, 7);
  EXPECT_EQ(r.g.player.last_combo, 7);
  EXPECT_EQ(r.g.combos_done, 1);
  EXPECT_EQ(r.g.combo_floors_total, 7);
  EXPECT_EQ(r.g.banner_image, 1);
  EXPECT_EQ(r.ratings, (std::vector<int32_t>{1}));
  EXPECT_EQ(game_score(r.g), 70 + 49);
}

TEST(Combo, RatingsCountOnlyForRecordedStandardGames) {
  struct case_ {
    int32_t recording, custom;
    size_t ratings;
  };
  for (const case_ c : {case_{1, 0, 1}, case_{1, 1, 0}, case_{0, 0, 0}}) {
    combo_rig r;
    r.g.recording = c.recording;
    r.g.custom_game = c.custom;
    r.tick(3);
    r.tick(6);
    r.stand(6, 100);
    EXPECT_EQ(r.combos.size(), 1u);
    EXPECT_EQ(r.ratings.size(), c.ratings);
  }
}

TEST(Combo, SingleJumpIsNotRewarded) {
  combo_rig r;
  r.tick(10);
  r.stand(10, 150);
  EXPECT_TRUE(r.combos.empty());
  EXPECT_EQ(r.g.player.combo_points, 0);
  EXPECT_EQ(r.g.player.combo_floors, 10);  // kept until the next combo starts
  EXPECT_EQ(r.g.player.combo_jumps, 1);
  EXPECT_EQ(r.g.banner_timer, 0);
}

TEST(Combo, OneFloorStepOrDownwardLandingEndsTheComboNextTick) {
  for (int32_t ending_floor : {6, 4}) {
    SCOPED_TRACE(ending_floor);
    combo_rig r;
    r.tick(2);
    r.tick(5);
    r.tick(ending_floor);
    EXPECT_TRUE(r.combos.empty());
    r.tick(ending_floor);
    ASSERT_EQ(r.combos.size(), 1u);
    EXPECT_EQ(r.combos[0].floors, 5);
    EXPECT_EQ(r.combos[0].end_floor, 5);
    EXPECT_EQ(r.g.player.combo_points, 25);
  }
}

TEST(Combo, SameFloorLandingNeitherExtendsNorEnds) {
  combo_rig r;
  r.tick(2);
  r.tick(5);
  r.stand(5, 99);
  EXPECT_TRUE(r.combos.empty());
  r.tick(5);
  EXPECT_EQ(r.combos.size(), 1u);
}

TEST(Combo, ExpiryAndNewComboInTheSameTick) {
  combo_rig r;
  r.tick(2);
  r.tick(4);
  r.stand(4, 99);  // timer at 1: a landing now comes one tick too late to extend the combo
  r.tick(7);       // the timer step rewards the old combo, the floor check starts the new one
  ASSERT_EQ(r.combos.size(), 1u);
  EXPECT_EQ(r.combos[0].floors, 4);
  EXPECT_EQ(r.g.player.combo_floors, 3);
  EXPECT_EQ(r.g.player.combo_jumps, 1);
  EXPECT_EQ(r.g.player.combo_timer, COMBO_TIME);
  // The start floor moves only while no combo runs, so the new combo keeps the old one's.
  EXPECT_EQ(r.g.combo_start_floor, 0);
}

TEST(Combo, ReportShowsTheFloorTheFirstJumpLeftFrom) {
  // A combo can begin while the rules' combo_start_floor still holds an earlier combo's start
  // (it moves only on a standing tick with no combo running). The report names the floor the
  // combo's first jump really left from; the rules' value, which no_combo_floor reads, stays.
  struct step {
    char kind;  // 's': count ticks standing on floor, 'a': count ticks in the air
    int32_t floor, count;
  };
  struct case_ {
    const char *what;
    std::vector<step> steps;
    std::vector<std::array<int32_t, 3>> combos;  // start, end, floors
  };
  const case_ cases[] = {
      {"plain combo",
       {{'s', 1, 1}, {'s', 2, 1}, {'s', 3, 5}, {'s', 5, 1}, {'s', 8, 1}, {'s', 8, 100}},
       {{3, 8, 5}}},
      {"the next combo begins in the tick the last one is rewarded",
       {{'s', 2, 1}, {'s', 4, 1}, {'s', 4, 99}, {'s', 7, 1}, {'s', 10, 1}, {'s', 10, 100}},
       {{0, 4, 4}, {4, 10, 6}}},
      {"the last one expires in the air",
       {{'s', 2, 1}, {'s', 4, 1}, {'s', 4, 40}, {'a', 0, 70}, {'s', 7, 1}, {'s', 9, 1},
        {'s', 9, 100}},
       {{0, 4, 4}, {4, 9, 5}}},
      {"a single multi-floor jump expires in the air",
       {{'s', 3, 1}, {'a', 0, 100}, {'s', 5, 1}, {'s', 8, 1}, {'s', 8, 100}},
       {{3, 8, 5}}},
      {"a jump straight off a lower landing",
       {{'s', 1, 1}, {'s', 2, 1}, {'s', 3, 1}, {'s', 1, 1}, {'a', 0, 30}, {'s', 4, 1},
        {'s', 6, 1}, {'s', 6, 100}},
       {{1, 6, 5}}},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.what);
    combo_rig r;
    for (const step &st : c.steps) {
      if (st.kind == 'a') r.air(st.count);
      else r.stand(st.floor, st.count);
    }
    ASSERT_EQ(r.combos.size(), c.combos.size());
    for (size_t i = 0; i < c.combos.size(); ++i) {
      EXPECT_EQ(r.combos[i].start_floor, c.combos[i][0]) << i;
      EXPECT_EQ(r.combos[i].end_floor, c.combos[i][1]) << i;
      EXPECT_EQ(r.combos[i].floors, c.combos[i][2]) << i;
    }
  }
}

TEST(Combo, NoComboFloorFollowsTheRulesStartFloor) {
  // A single 3-floor jump from floor 0 expires in the air; the next landing begins a combo while
  // the rules' start floor still says 0, and no_combo_floor takes that value, as the rules have
  // it, although the report would show the combo leaving from floor 3.
  combo_rig r;
  r.tick(3);
  EXPECT_EQ(r.g.player.no_combo_floor, 0);
  r.air(100);
  r.tick(6);
  EXPECT_EQ(r.g.combo_start_floor, 0);
  EXPECT_EQ(r.g.player.no_combo_floor, 0);
  r.tick(8);
  r.stand(8, 100);
  ASSERT_EQ(r.combos.size(), 1u);
  EXPECT_EQ(r.combos[0].start_floor, 3);
  EXPECT_EQ(r.g.player.no_combo_floor, 0);
}

TEST(Combo, DeathDuringComboLosesIt) {
  combo_rig r;
  r.tick(3);
  r.tick(6);
  r.stand(6, 10);
  r.die();
  EXPECT_EQ(r.g.player.lost_combo, 6);
  EXPECT_EQ(r.g.player.combo_timer, 0);
  r.stand(6, 200);
  EXPECT_TRUE(r.combos.empty());
  EXPECT_EQ(r.g.player.combo_points, 0);

  // A single multi-floor jump running at death is not a lost combo.
  combo_rig single;
  single.tick(3);
  single.die();
  EXPECT_EQ(single.g.player.lost_combo, 0);
}

TEST(Combo, NoComboFloor) {
  combo_rig r;
  for (int32_t f = 1; f <= 40; ++f) r.tick(f);
  EXPECT_EQ(r.g.player.no_combo_floor, 40);
  r.tick(44);
  r.tick(48);
  r.tick(52);
  EXPECT_EQ(r.g.player.no_combo_floor, 40);  // the combo's floors do not count
  r.stand(52, 100);
  ASSERT_EQ(r.combos.size(), 1u);
  EXPECT_EQ(r.combos[0].start_floor, 40);
  EXPECT_EQ(r.combos[0].end_floor, 52);
  for (int32_t f = 53; f <= 60; ++f) r.tick(f);
  r.die();
  EXPECT_EQ(r.g.player.no_combo_floor, 40);  // frozen after the first reward

  // Without any reward, death raises it to the floor reached.
  combo_rig d;
  for (int32_t f = 1; f <= 10; ++f) d.tick(f);
  d.tick(13);
  EXPECT_EQ(d.g.player.no_combo_floor, 10);
  d.die();
  EXPECT_EQ(d.g.player.no_combo_floor, 13);
}

TEST(Combo, RunsOfEqualJumps) {
  combo_rig r;
  for (int32_t f = 1; f <= 4; ++f) r.tick(f);
  EXPECT_EQ(r.g.player.in_a_row[0], 4);
  EXPECT_EQ(r.g.player.best_in_a_row[0], 0);
  r.tick(6);
  EXPECT_EQ(r.g.player.best_in_a_row[0], 4);
  EXPECT_EQ(r.g.player.in_a_row[0], 0);
  EXPECT_EQ(r.g.player.in_a_row[1], 1);
  r.tick(8);
  EXPECT_EQ(r.g.player.in_a_row[1], 2);
  // Six floors or more: the runs are folded and restarted, but it counts in none of them.
  r.tick(14);
  EXPECT_EQ(r.g.player.best_in_a_row[1], 2);
  EXPECT_EQ(r.g.player.in_a_row, (std::array<int32_t, 5>{}));
  EXPECT_EQ(r.g.last_jump_size, 6);
  // A downward landing folds too.
  r.tick(15);
  r.tick(12);
  EXPECT_EQ(r.g.player.best_in_a_row[0], 4);
  EXPECT_EQ(r.g.player.in_a_row, (std::array<int32_t, 5>{}));
  EXPECT_EQ(r.g.last_jump_size, 0);
  r.tick(13);
  r.die();
  EXPECT_EQ(r.g.player.best_in_a_row[0], 4);

  // Reports of runs of equal floor steps: (start, step, count), each when the next differs,
  // the last one at death.
  const std::vector<std::array<int32_t, 3>> expected = {
      {0, 1, 4}, {4, 2, 2}, {8, 6, 1}, {14, 1, 1}, {15, -3, 1}, {12, 1, 1}};
  ASSERT_EQ(r.runs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.runs[i].start_floor, expected[i][0]) << i;
    EXPECT_EQ(r.runs[i].step, expected[i][1]) << i;
    EXPECT_EQ(r.runs[i].count, expected[i][2]) << i;
  }
}

TEST(Combo, ScoreDropsWithALowerLanding) {
  combo_rig r;
  r.tick(2);
  r.tick(5);
  r.stand(5, 100);
  ASSERT_EQ(r.g.player.combo_points, 25);
  for (int32_t f = 6; f <= 30; ++f) r.tick(f);
  r.tick(28);
  EXPECT_EQ(game_score(r.g), 280 + 25);
}

TEST(Combo, LevelTable) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},  {6, 0},  {7, 1},  {14, 1},  {15, 2},  {24, 2},  {25, 3},  {34, 3},   {35, 4},
      {49, 4}, {50, 5}, {69, 5}, {70, 6},  {99, 6},  {100, 7}, {139, 7}, {140, 8},  {199, 8},
      {200, 9}, {5000, 9}};
  for (const auto &[floors, level] : cases) EXPECT_EQ(combo_level(floors), level) << floors;
}

TEST(Combo, RewardBannerSoundAndStars) {
  struct case_ {
    int32_t floors, check_mode, stars;
    int particles;
  };
  const case_ cases[] = {{24, 0, STARS_LOTS, 0}, {25, 0, STARS_LOTS, 16}, {200, 0, STARS_LOTS, 112},
                         {200, 0, 1, 0},         {200, 1, STARS_LOTS, 0}};
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.floors);
    game_state g;
    g.options.check_mode = c.check_mode;
    g.options.stars = c.stars;
    g.effect_random_state = 1234;
    g.banner_scale = 999;
    const int32_t level = combo_reward(g, c.floors);
    EXPECT_EQ(level, combo_level(c.floors));
    EXPECT_EQ(g.banner_timer, 80);
    EXPECT_EQ(g.banner_scale, 0);
    EXPECT_EQ(g.banner_image, level);
    int live = 0;
    for (const particle &p : g.particles) {
      if (p.life == 0) continue;
      ++live;
      EXPECT_EQ(p.x, 320 * 65536);
      EXPECT_EQ(p.y, 360 * 65536);
      EXPECT_LE(p.vy, -5 * 65536);
      EXPECT_GE(p.vy, -10 * 65536);
      EXPECT_LE(std::abs(p.vx), 5 * 65536 * (level - 2));
    }
    EXPECT_EQ(live, c.particles);
    EXPECT_EQ(g.events.sound_count, c.check_mode ? 0 : 1);
    if (!c.check_mode) {
      EXPECT_EQ(g.events.sounds[0].id, EFFECT_COMBO[level]);
    }
  }
}

TEST(Combo, Milestones) {
  game_state g;
  g.player.floor = 49;
  milestone_step(g);
  EXPECT_EQ(g.events.sound_count, 0);
  g.player.floor = 120;  // one milestone per tick
  milestone_step(g);
  EXPECT_EQ(g.next_milestone, 100);
  EXPECT_EQ(g.events.sound_count, 1);
  EXPECT_EQ(g.events.sounds[0].id, EFFECT_MILESTONE);
  int live = 0;
  for (const particle &p : g.particles) live += p.life != 0;
  EXPECT_EQ(live, 25);
  milestone_step(g);
  EXPECT_EQ(g.next_milestone, 150);
  g.next_milestone = 999;
  g.player.floor = 1000;
  milestone_step(g);
  EXPECT_EQ(g.next_milestone, 1049);
  g.next_milestone = 1000;
  milestone_step(g);
  EXPECT_EQ(g.next_milestone, 1500);
}

TEST(Combo, EdgeSoundAfterElevenTicksThenEveryFifty) {
  game_state g;
  g.player.edge_state = 1;
  g.player.x = 320;
  std::vector<int> sounds;
  for (int t = 0; t < 170; ++t) {
    g.events = {};
    edge_step(g);  // in the tick
    if (g.events.sound_count) {
      EXPECT_EQ(g.events.sounds[0].id, CHAR_SOUND_EDGE);
      EXPECT_EQ(g.events.sounds[0].source, SOUND_FROM_CHARACTER);
      sounds.push_back(t);
    }
    animation_step(g, false);  // after the tick, in the play loop
  }
  EXPECT_EQ(sounds, (std::vector<int>{11, 61, 111, 161}));
  g.player.edge_state = 0;
  edge_step(g);
  EXPECT_EQ(g.player.edge_timer, 0);
}

TEST(Combo, DeathStepEvents) {
  for (int32_t check : {0, 1}) {
    game_state g;
    g.options.check_mode = check;
    g.player.x = 100;
    g.player.y = 540;  // not yet below the line
    death_step(g);
    EXPECT_EQ(g.player.death_timer, 0);
    g.player.y = 540.5;
    g.last_jump_size = 3;
    death_step(g);
    EXPECT_EQ(g.player.death_timer, 1);
    EXPECT_EQ(g.fall_timer, 1);
    EXPECT_EQ(g.last_jump_size, 0);
    EXPECT_EQ(g.events.player_died, 1);
    EXPECT_EQ(g.events.end_game_request, check);
    EXPECT_EQ(g.events.sound_count, check ? 0 : 1);
    if (!check) {
      EXPECT_EQ(g.events.sounds[0].id, CHAR_SOUND_DEATH);
      EXPECT_EQ(g.events.sounds[0].pan, pan_from_x(100));
      EXPECT_EQ(g.events.sounds[0].frequency, PITCH_NORMAL_VALUE);
    }
    g.events = {};
    death_step(g);  // only once
    EXPECT_EQ(g.events.player_died, 0);
  }
}
