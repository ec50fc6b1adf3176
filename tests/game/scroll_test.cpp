// Scrolling: the push, the auto-scroll and its speed-ups, the clock, death and impact timing.
#include <gtest/gtest.h>

#include <vector>

#include "game/rules.h"
#include "game/tick.h"

namespace {

// Runs the scrolling step alone on a player held at y 300 (no push) in a shaft that has already
// scrolled past the start threshold, the loop counters advancing as in the play loop. p.floor
// is set to the tick number so clock_floor shows when each speed-up happened.
struct scroll_run {
  game_state g;
  std::vector<int> speed_up_ticks;
  std::vector<int> scroll_after;  // map.scroll after each tick
};

scroll_run run_auto_scroll(const game_settings &s, int ticks, int start_scroll = 101) {
  scroll_run r;
  game_state &g = r.g;
  g.settings = s;
  clear_floor_map(g.map);
  g.map.scroll = start_scroll;
  for (int k = 1; k <= ticks; ++k) {
    begin_loop_iteration(g);
    g.events = {};
    g.player.y = 300;
    g.player.floor = k;
    int y_old = 300;
    scroll_step(g, y_old);
    EXPECT_EQ(y_old - 300, static_cast<int>(g.player.y) - 300) << "y_old follows every scrolled pixel";
    for (int i = 0; i < g.events.sound_count; ++i)
      if (g.events.sounds[i].id == EFFECT_HURRY_UP) r.speed_up_ticks.push_back(k);
    r.scroll_after.push_back(g.map.scroll);
  }
  return r;
}

}  // namespace

TEST(Scroll, PushTable) {
  struct push_case {
    double y;
    int pixels;
  };
  const push_case cases[] = {{-5, 13},  {-0.5, 13}, {0, 10},    {19.9, 10}, {20, 8},  {40, 6},
                             {60, 5},   {80, 4},    {100, 3},   {119, 3},   {120, 2}, {140, 1},
                             {159.9, 1}, {160, 0},  {431, 0}};
  for (const push_case &c : cases) EXPECT_EQ(push_amount(c.y), c.pixels) << c.y;
}

TEST(Scroll, ClassicSpeedUpSchedule) {
  const scroll_run r = run_auto_scroll(classic_settings(1), 8000);
  EXPECT_EQ(r.speed_up_ticks, (std::vector<int>{1501, 3001, 4501, 6001, 7501}));
  const std::array<int32_t, 5> floors = {1501, 3001, 4501, 6001, 7501};
  EXPECT_EQ(r.g.player.clock_floor, floors);
  EXPECT_EQ(r.g.speed_level, 5);
  EXPECT_EQ(r.g.speed_ups, 5);
  // Level 0 scrolls one pixel on odd tick counts only.
  EXPECT_EQ(r.scroll_after[0], 102);
  EXPECT_EQ(r.scroll_after[1], 102);
  EXPECT_EQ(r.scroll_after[1499], 101 + 750);
  // The speed-up tick still scrolls at the old level; level 1 from the next tick.
  EXPECT_EQ(r.scroll_after[1500], 101 + 750 + 1);
  EXPECT_EQ(r.scroll_after[1501], 101 + 750 + 2);
  // From the tick that reaches level 5 on, the hurry counter rewinds by 45 per tick against
  // the loop's +1.
  EXPECT_EQ(r.g.hurry_counter, 7501 - 45 + 499 * (1 - 45));
  EXPECT_EQ(r.scroll_after[7999] - r.scroll_after[7998], 5);
}

TEST(Scroll, SpeedUpSoundsAndHurrySign) {
  game_settings s = classic_settings(1);
  scroll_run r = run_auto_scroll(s, 1501);
  game_state &g = r.g;
  ASSERT_EQ(g.events.sound_count, 2);
  EXPECT_EQ(g.events.sounds[0].id, EFFECT_HURRY_UP);
  EXPECT_EQ(g.events.sounds[1].id, EFFECT_CLOCK);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.events.sounds[i].pan, PAN_CENTRE_VALUE);
    EXPECT_EQ(g.events.sounds[i].frequency, PITCH_NORMAL_VALUE);
  }
  EXPECT_EQ(g.hurry_text_y, 479);
  int ticks = 0;
  while (g.hurry_text_y >= -99 && ticks < 1000) {
    begin_loop_iteration(g);
    int y_old = 0;
    g.player.y = 300;
    scroll_step(g, y_old);
    ++ticks;
  }
  EXPECT_EQ(ticks, 290);
  EXPECT_EQ(g.hurry_text_y, -101);
}

TEST(Scroll, InsaneStartsAtTopSpeedAndNeverSpeedsUp) {
  game_settings s = classic_settings(1);
  s.start_speed = 0;
  const scroll_run r = run_auto_scroll(s, 3000);
  EXPECT_TRUE(r.speed_up_ticks.empty());
  EXPECT_EQ(r.g.player.clock_floor, (std::array<int32_t, 5>{}));
  EXPECT_EQ(r.scroll_after[0], 106);
  EXPECT_EQ(r.scroll_after[2999], 101 + 5 * 3000);
  EXPECT_EQ(r.g.clock_counter, -44 * 3000);
}

TEST(Scroll, NoSpeedIncreaseKeepsTheFirstLevel) {
  game_settings s = classic_settings(1);
  s.speed_increase = 0;
  s.start_speed = 3;
  const scroll_run r = run_auto_scroll(s, 9000);
  EXPECT_TRUE(r.speed_up_ticks.empty());
  EXPECT_EQ(r.g.speed_level, 2);
  EXPECT_EQ(r.scroll_after[8999], 101 + 2 * 9000);
}

TEST(Scroll, StandsStillUntilTheShaftWasPushedPast100) {
  game_state g;
  clear_floor_map(g.map);
  g.map.scroll = 100;
  for (int k = 0; k < 2000; ++k) {
    begin_loop_iteration(g);
    g.player.y = 300;
    int y_old = 300;
    scroll_step(g, y_old);
  }
  EXPECT_EQ(g.map.scroll, 100);
  EXPECT_EQ(g.hurry_counter, 0);
  EXPECT_EQ(g.clock_counter, 0);
  EXPECT_EQ(g.speed_level, -1);
}

TEST(Scroll, DeadPlayerStopsTheShaftAndTheClock) {
  game_state g;
  clear_floor_map(g.map);
  g.map.scroll = 50;
  g.player.death_timer = 1;
  g.player.y = 600;
  for (int k = 0; k < 4000; ++k) {
    begin_loop_iteration(g);
    int y_old = 600;
    scroll_step(g, y_old);
  }
  EXPECT_EQ(g.map.scroll, 50);
  EXPECT_EQ(g.speed_level, -1);
  EXPECT_EQ(g.speed_ups, 0);
  EXPECT_EQ(g.clock_counter, 0);
  EXPECT_EQ(g.player.clock_floor, (std::array<int32_t, 5>{}));
}

TEST(Scroll, EighteenPixelTickGeneratesOneRow) {
  game_state g;
  g.settings = classic_settings(1);
  clear_floor_map(g.map);
  for (int i = 0; i < 30; ++i) generate_row(g.map, g.settings, g.rng);
  g.map.scroll = 200;  // sub-row offset 8
  g.speed_level = 5;
  g.player.y = -5;     // push 13 + auto-scroll 5
  const int32_t top = g.map.rows[31].counter;
  int y_old = -5;
  begin_loop_iteration(g);
  scroll_step(g, y_old);
  EXPECT_EQ(g.map.scroll, 218);
  EXPECT_EQ(y_old, 13);
  EXPECT_DOUBLE_EQ(g.player.y, 13);
  EXPECT_EQ(g.map.rows[31].counter, top + 1);

  // A 16-pixel tick that leaves the sub-row offset unchanged still makes its row (a > 15).
  g.player.y = 5;  // push 10 + 5 = 15: offset 2 -> 1, wraps
  y_old = 5;
  scroll_step(g, y_old);
  EXPECT_EQ(g.map.rows[31].counter, top + 2);
  g.map.scroll = 16 * 20 + 3;
  g.player.y = -1;  // 13 + 5 = 18 > 15
  y_old = -1;
  scroll_step(g, y_old);
  EXPECT_EQ(g.map.rows[31].counter, top + 3);
  // A small scroll that does not cross a row boundary makes none.
  g.map.scroll = 16 * 30;
  g.player.y = 150;  // push 1 + 5
  y_old = 150;
  scroll_step(g, y_old);
  EXPECT_EQ(g.map.rows[31].counter, top + 3);
}

TEST(Scroll, ImpactTiming) {
  struct impact_case {
    int floor;
    int ticks_after_death;
  };
  const impact_case cases[] = {{0, 0}, {1, 4}, {10, 49}, {49, 244}, {50, 249}, {300, 249}};
  for (const impact_case &c : cases) {
    SCOPED_TRACE(c.floor);
    game_state g;
    g.player.floor = c.floor;
    g.player.y = 541;
    g.player.x = 555;
    int impact_at = -1;
    for (int t = 0; t < 400 && impact_at < 0; ++t) {
      g.events = {};
      death_step(g);
      impact_step(g);
      for (int i = 0; i < g.events.sound_count; ++i) {
        const sound_event &e = g.events.sounds[i];
        if (e.id != EFFECT_IMPACT || e.source != SOUND_FROM_EFFECTS) continue;
        impact_at = t;
        EXPECT_EQ(e.stop_death_sound, 1);
        EXPECT_EQ(e.pan, pan_from_x(555));
        EXPECT_EQ(e.frequency, PITCH_NORMAL_VALUE);
      }
    }
    EXPECT_EQ(impact_at, c.ticks_after_death);
    EXPECT_EQ(g.fall_timer, 0);
    EXPECT_EQ(g.player.shake_timer, 24);
  }
}
