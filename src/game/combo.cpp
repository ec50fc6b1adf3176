/*
 * Applies, after each tick's movement, the floor, combo, run, milestone and edge rules, plus the
 * cosmetic star particles. floor_check turns the player's height into a floor and a step d. It
 * extends or ends runs of equal steps, and on a step of two floors or more it starts or extends a
 * combo and arms its timer; combo_timer_step pays the combo out when that timer runs down.
 * Finished runs and combos go into the tick's events, at most MAX_TICK_REPORTS of each per tick,
 * and any beyond that are left out of the events. The draws here use effect_random_state only, and
 * the star work is skipped in the replay-check mode.
 */
#include "game/numbers.h"
#include "game/rules.h"

using rules_math::FIX_ONE;

// Ends all five runs at once, keeping each one's best; it is called on a fall or when the step
// size changes.
void fold_runs(player &p) {
  for (int i = 0; i < 5; ++i) {
    if (p.in_a_row[i] > p.best_in_a_row[i]) p.best_in_a_row[i] = p.in_a_row[i];
    p.in_a_row[i] = 0;
  }
}

// Reports the run that has just ended, if there is one; before the first step run_count is 0 and
// nothing is reported.
void report_run(game_state &g) {
  if (g.run_count == 0) return;
  tick_events &ev = g.events;
  if (ev.run_count < MAX_TICK_REPORTS) ev.runs[ev.run_count++] = {g.run_start, g.last_step, g.run_count};
}

// Gives the highest level whose lower bound the floors reach: 30 floors passes 25 but not 35, so
// level 3. Anything under 7, negatives included, is level 0.
int32_t combo_level(int32_t floors) {
  static constexpr int32_t LOWEST[10] = {0, 7, 15, 25, 35, 50, 70, 100, 140, 200};
  int32_t level = 0;
  for (int32_t i = 1; i < 10; ++i)
    if (floors >= LOWEST[i]) level = i;
  return level;
}

int32_t combo_reward(game_state &g, int32_t floors) {
  g.banner_timer = 80;
  g.banner_scale = 0;
  const int32_t level = combo_level(floors);
  // Stars only from level 3 up: level 3 gives 16*3-32 = 16 stars and level 9 gives 112; lower
  // levels would give a count of zero or less.
  if (!g.options.check_mode && g.options.stars == STARS_LOTS && level > 2) {
    for (int32_t i = 0; i < 16 * level - 32; ++i) {
      const int slot = spawn_particle(g, 320, 360);
      if (slot < 0) continue;
      const int32_t r1 = effect_random(g.effect_random_state);
      const int32_t r2 = effect_random(g.effect_random_state);
      particle &pt = g.particles[slot];
      pt.vy = -(((r1 % 500) + 500) * FIX_ONE) / 100;
      pt.vx = (((r2 % 1000) - 500) * FIX_ONE * (level - 2)) / 100;
    }
  }
  g.banner_image = level;
  emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_COMBO[level], PAN_CENTRE, PITCH_NORMAL);
  return level;
}

void combo_timer_step(game_state &g) {
  player &p = g.player;
  if (p.combo_timer == 0) return;
  p.combo_timer -= 1;
  // A combo pays only when its timer reaches 0 after two or more jumps, so a single big jump earns
  // nothing.
  if (p.combo_timer != 0 || p.combo_jumps <= 1) return;

  // 32-bit like the stored score; an absurdly long combo wraps instead of being undefined.
  const uint32_t square = static_cast<uint32_t>(p.combo_floors) * static_cast<uint32_t>(p.combo_floors);
  p.combo_points = static_cast<int32_t>(static_cast<uint32_t>(p.combo_points) + square);
  const int32_t level = combo_reward(g, p.combo_floors);
  tick_events &ev = g.events;
  if (g.recording && !g.custom_game && ev.rating_count < MAX_TICK_REPORTS)
    ev.rating_levels[ev.rating_count++] = level;
  g.combos_done += 1;
  if (ev.combo_count < MAX_TICK_REPORTS)
    ev.combos[ev.combo_count++] = {g.combo_began_floor, g.combo_began_floor + p.combo_floors,
                                   p.combo_floors};
  g.combo_floors_total += p.combo_floors;
  p.last_combo = p.combo_floors;
  if (p.combo_floors > p.best_combo) p.best_combo = p.combo_floors;
}

void floor_check(game_state &g) {
  player &p = g.player;
  const int32_t f = floor_of_counter(row_counter_at(g.map, rules_math::trunc_int(p.y)));
  const int32_t d = f - p.floor;

  if (d != 0) {
    // A step of the same size as the last one grows the run; otherwise the old run is reported and
    // a one-step run starts from the floor before this step.
    if (d == g.last_step) {
      g.run_count += 1;
    } else {
      report_run(g);
      g.run_start = f - d;
      g.run_count = 1;
      g.last_step = d;
    }
  }

  if (d < 0) {
    // Leaving one tick on the timer makes a fall end a running combo at the next combo_timer_step.
    if (p.combo_timer != 0) p.combo_timer = 1;
    fold_runs(p);
    g.last_jump_size = 0;
  } else {
    // A different nonzero step ends all runs, so in_a_row only counts the current step size.
    if (d != g.last_jump_size && d != 0) {
      fold_runs(p);
      g.last_jump_size = 0;
    }
    if (d > 0) {
      // Steps of six floors or more end the runs but start none.
      if (d <= 5) p.in_a_row[d - 1] += 1;
      g.last_jump_size = d;
    }
    if (d >= 2) {
      if (p.combo_timer == 0) {
        p.combo_floors = d;
        p.combo_jumps = 1;
        g.combo_began_floor = p.floor;  // not yet moved to f
      } else {
        p.combo_floors += d;
        p.combo_jumps += 1;
      }
      p.combo_timer = COMBO_TIME;
    }
    // A one-floor step also ends the combo on the next tick, whereas a step of two or more resets
    // the timer to COMBO_TIME.
    if (d == 1 && p.combo_timer != 0) p.combo_timer = 1;
    if (p.combo_timer == 0) g.combo_start_floor = f;
  }

  p.floor = f;
  // Until the first combo pays, no_combo_floor takes combo_start_floor whenever f passes it; it
  // stops moving once combos_done is non-zero.
  if (g.combos_done == 0 && p.no_combo_floor < f) p.no_combo_floor = g.combo_start_floor;
}

void milestone_step(game_state &g) {
  if (g.player.floor < g.next_milestone) return;
  emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_MILESTONE, PAN_CENTRE, PITCH_NORMAL);
  if (!g.options.check_mode && g.options.stars == STARS_LOTS) {
    // The fountain has half as many stars as the milestone: 25 at floor 50.
    for (int32_t i = 0; i < g.next_milestone / 2; ++i) {
      const int32_t r1 = effect_random(g.effect_random_state);
      const int slot = spawn_particle(g, (r1 % 600) + 20, 480);
      // The speed is drawn for every star of the fountain, also when the pool was full, so
      // that later cosmetic draws (pitches, tiles, tips) stay in step.
      const int32_t r2 = effect_random(g.effect_random_state);
      if (slot >= 0) g.particles[slot].vy = -((r2 % 200) * FIX_ONE) / 10;
    }
  }
  // Milestones come every 50 floors up to 1000 and every 500 after that, so the one after 1000 is
  // 1500.
  g.next_milestone += g.next_milestone <= 999 ? 50 : 500;
}

void edge_step(game_state &g) {
  player &p = g.player;
  if (p.edge_state == 0) p.edge_timer = 0;
  if (p.edge_timer == 11 && p.state == on_floor)
    emit_sound(g, SOUND_FROM_CHARACTER, CHAR_SOUND_EDGE, PAN_FROM_X, PITCH_VARIED);
  if (p.edge_timer == 50) p.edge_timer = 0;
}

// Takes the first free slot. The three draws happen only when a slot is found, so a full pool
// returns -1 without touching effect_random_state.
int spawn_particle(game_state &g, int x, int y) {
  for (int i = 0; i < PARTICLE_COUNT; ++i) {
    particle &pt = g.particles[i];
    if (pt.life != 0) continue;
    const int32_t r1 = effect_random(g.effect_random_state);
    const int32_t r2 = effect_random(g.effect_random_state);
    const int32_t r3 = effect_random(g.effect_random_state);
    pt.x = x * FIX_ONE;
    pt.y = y * FIX_ONE;
    pt.vx = (((r1 % 50) - 25) * FIX_ONE) / 10;
    pt.life = 255;
    pt.vy = (((r2 % 50) - 25) * FIX_ONE) / 50;
    pt.frame = r3 % 8;
    return i;
  }
  return -1;
}

void update_particle(particle &p, double &effect_state) {
  p.life -= 1;
  p.x += p.vx;
  p.y += p.vy;
  // In 16.16 fixed, 19661 is about 0.3 pixels per tick per tick of downward pull.
  p.vy += 19661;
  // The second draw happens only when the first gives 1 mod 5, so the number of draws varies from
  // tick to tick.
  if (effect_random(effect_state) % 5 == 1) p.frame = effect_random(effect_state) % 8;
}

void particle_step(game_state &g) {
  // Returning before any draw keeps the check mode from advancing effect_random_state here.
  if (g.options.check_mode) return;
  const player &p = g.player;
  // Spinning while a combo runs trails one star per tick, 16 pixels above the feet.
  if (p.spinning && p.combo_timer != 0 && g.options.stars == STARS_LOTS)
    spawn_particle(g, rules_math::trunc_int(p.x), rules_math::trunc_int(p.y) - 16);
  for (particle &pt : g.particles)
    if (pt.life != 0) update_particle(pt, g.effect_random_state);
}
