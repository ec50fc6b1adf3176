// One tick of the game and the rules part of the play loop around it. The play loop, the replay
// viewer and the replay check all drive a game through these functions, so that none of them
// re-implements the order of the rules.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Advances the game by one tick (1/50 s). flags is this tick's input byte; the replay hook in
// g.hooks may record or replace it. Starts g.events afresh (clear_tick_events) and fills them.
void simulation_tick(game_state &g, uint8_t flags);

// The counters the play loop advances at the start of every iteration, before the tick:
// tick_count + 1 and hurry_counter + 1.
void begin_loop_iteration(game_state &g);

// The play loop's animation step: combo banner zoom, death timer (+8 while 1..299), edge timer,
// and anim_counter + 1 when advance_anim_counter (the loop's iteration counter is a multiple of
// 10). Run once at the start of play, once per iteration and per tick of the game-over screens.
void animation_step(game_state &g, bool advance_anim_counter);

// The play loop's shake then animation, after its end-of-game tests. Returns the new shake
// offset 0..7 while shake_timer was running, -1 otherwise.
int32_t end_loop_iteration(game_state &g, bool advance_anim_counter);

// The rules part of the play loop's set-up, just before the first tick: tick_count, hurry and
// clock counters, scroll, combos_done, combo_floors_total, fall_timer to 0, next_milestone to
// 50, then one animation step.
void start_play(game_state &g, bool advance_anim_counter = true);

// One whole loop iteration of the rules: begin_loop_iteration, simulation_tick, then
// end_loop_iteration. For callers with nothing to do in between (the replay check, tools,
// tests). death_timer is read between the tick and the animation step, where the live loop
// tests it (the live game ends when it is above 100).
struct loop_step_result {
  int32_t death_timer_after_tick = 0;
  int32_t shake_offset = -1;
};
loop_step_result run_loop_iteration(game_state &g, uint8_t flags, bool advance_anim_counter);
