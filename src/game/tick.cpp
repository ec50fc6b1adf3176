/*
 * Runs a game's rules on the game_state passed in. start_play resets the play counters once; after
 * that, each iteration is begin_loop_iteration, simulation_tick and end_loop_iteration in that
 * order, and run_loop_iteration chains the three. simulation_tick applies input, moves, scrolls,
 * collides and steps the timers. end_loop_iteration draws a shake offset and then runs
 * animation_step.
 */
#include "game/tick.h"

#include "game/numbers.h"
#include "game/rules.h"

namespace {

// The combo banner zooms in by 0.05 a tick and out by 0.1; a somersault turns 8/256 of a turn.
constexpr int32_t BANNER_ZOOM_IN = rules_math::fixed(0.05);
constexpr int32_t BANNER_ZOOM_OUT = rules_math::fixed(0.1);
constexpr uint32_t SPIN_STEP = uint32_t(rules_math::fixed(8.0));
// The assert pins the rounded fixed-point values: 0.05 gives 3277 and 0.1 gives 6554.
static_assert(BANNER_ZOOM_IN == 3277 && BANNER_ZOOM_OUT == 6554 && SPIN_STEP == 0x80000u);

}  // namespace

void simulation_tick(game_state &g, uint8_t flags) {
  clear_tick_events(g.events);
  player &p = g.player;
  // Positions are taken before input and movement, so scroll_step and collide_floors can compare
  // against where the player was.
  const int x_old = rules_math::trunc_int(p.x);
  int y_old = rules_math::trunc_int(p.y);

  g.input_flags = flags;
  // The hook runs after g.input_flags is set, so it may read or overwrite this tick's input before
  // apply_input uses it.
  if (g.hooks.input_step) g.hooks.input_step(g.hooks.user, g, &g.input_flags);

  apply_input(g, g.input_flags);
  move_player(p, g.settings);
  particle_step(g);
  scroll_step(g, y_old);
  collide_floors(g, x_old, y_old);
  // The angle wraps around whole turns; a somersault can outlast the int range after death.
  if (p.spinning) p.spin_angle = static_cast<int32_t>(static_cast<uint32_t>(p.spin_angle) + SPIN_STEP);
  combo_timer_step(g);
  if (p.state == on_floor) floor_check(g);
  death_step(g);
  impact_step(g);
  milestone_step(g);
  edge_step(g);
}

void begin_loop_iteration(game_state &g) {
  g.tick_count += 1;
  g.hurry_counter += 1;
}

void animation_step(game_state &g, bool advance_anim_counter) {
  if (g.banner_timer != 0) {
    // The banner zooms in while the timer is above 60, zooms out below 10, and holds its size in
    // between.
    if (g.banner_timer > 60) g.banner_scale += BANNER_ZOOM_IN;
    if (g.banner_timer < 10) g.banner_scale -= BANNER_ZOOM_OUT;
    g.banner_timer -= 1;
  }
  player &p = g.player;
  // Starting from 1, the timer runs 1, 9, ..., 297, 305 and then stops, since 305 is past 299.
  if (p.death_timer >= 1 && p.death_timer <= 299) p.death_timer += 8;
  if (p.edge_state != 0) p.edge_timer += 1;
  if (advance_anim_counter) p.anim_counter += 1;
}

int32_t end_loop_iteration(game_state &g, bool advance_anim_counter) {
  int32_t shake = -1;
  if (g.player.shake_timer != 0) {
    g.player.shake_timer -= 1;
    // effect_random is advanced only while the shake runs.
    shake = effect_random(g.effect_random_state) % 8;
  }
  animation_step(g, advance_anim_counter);
  return shake;
}

void start_play(game_state &g, bool advance_anim_counter) {
  g.tick_count = 0;
  g.hurry_counter = 0;
  g.clock_counter = 0;
  g.map.scroll = 0;
  g.combos_done = 0;
  g.combo_floors_total = 0;
  g.next_milestone = 50;
  g.fall_timer = 0;
  animation_step(g, advance_anim_counter);
}

loop_step_result run_loop_iteration(game_state &g, uint8_t flags, bool advance_anim_counter) {
  begin_loop_iteration(g);
  simulation_tick(g, flags);
  loop_step_result r;
  // Read here, before end_loop_iteration, whose animation step would add 8 to it.
  r.death_timer_after_tick = g.player.death_timer;
  r.shake_offset = end_loop_iteration(g, advance_anim_counter);
  return r;
}
