// The rules of one game, step by step. simulation_tick runs them in their fixed order; they are
// public so that tests, the bot and the tools can drive single steps.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// ---- Floor map -------------------------------------------------------------------------------

// Every row empty with counter and label 0, scroll 0 (left, right and theme keep old values).
void clear_floor_map(floor_map &map);
// Shifts the rows down by one and creates the next row at the top, drawing from the game's
// generator only for ordinary floors.
void generate_row(floor_map &map, const game_settings &settings, game_random &rng);
// Base width in cells of an ordinary floor f (before the floor_size change); draws the width
// value where the rules draw one. Floors 1000, 1500, 2000 and 10000 are full width in a game, but
// their bands start there.
int32_t floor_base_width(int32_t f, const game_settings &settings, game_random &rng);
// For a screen y: when the row there holds a floor, sets the surface y and the collision span
// (the floor's cells plus 2 pixels each side) and returns true; otherwise leaves the outputs
// untouched and returns false.
bool find_floor_at(const floor_map &map, int y, int &surface_y, int &span_left, int &span_right);
// The counter of the row at screen y; 0 outside the map.
int32_t row_counter_at(const floor_map &map, int y);
// The floor number a row counter stands for: (counter - 1) / 5, truncating toward zero.
int32_t floor_of_counter(int32_t counter);

// ---- Sound events ----------------------------------------------------------------------------

// Appends a sound event unless in the replay-check mode. The varied pitch draws from
// effect_random whenever the mode is not the replay-check mode.
void emit_sound(game_state &g, int32_t source, int32_t id, int32_t pan_rule, int32_t pitch_rule,
                int32_t stop_death_sound = 0);
// The pan that follows x: trunc(f x 192 + 32), f = x / 640 in single precision.
int32_t pan_from_x(double x);

// ---- Player ----------------------------------------------------------------------------------

// Steering and jumping from this tick's flags (reads ACT_LEFT, ACT_RIGHT and ACT_JUMP only).
void apply_input(game_state &g, uint8_t flags);
// Starts a jump from a floor; returns false when not standing.
bool start_jump(struct player &p);
// The character sound of a take-off at vy: low, medium, or high with a somersault.
int32_t jump_sound(double vy);
// Speed limits, movement, walls and gravity.
void move_player(struct player &p, const game_settings &settings);
// The floor test: landing, standing, balancing and walking off, from the tick's start position
// (x_old, y_old, both truncated, y_old moved by this tick's scrolling).
void collide_floors(game_state &g, int x_old, int y_old);

// ---- Scrolling, death and impact -------------------------------------------------------------

// Push, clock and hurry counters, auto-scroll, hurry-up sign, speed-up, level-5 rewind, new row.
// Adds every scrolled pixel to y_old.
void scroll_step(game_state &g, int &y_old);
// Pixels per tick the player's y pushes the shaft down by (0 at y 160 or more).
int push_amount(double y);
void death_step(game_state &g);
void impact_step(game_state &g);

// ---- Combos, floors, milestones, edge --------------------------------------------------------

void combo_timer_step(game_state &g);
// The floor check of a standing player.
void floor_check(game_state &g);
// Banner, stars and sound of a rewarded combo; returns the combo level 0..9.
int32_t combo_reward(game_state &g, int32_t floors);
// The rating level of a combo of the given floors (0..9).
int32_t combo_level(int32_t floors);
void milestone_step(game_state &g);
// Folds the current runs of equal jumps (in_a_row) into best_in_a_row and restarts them.
void fold_runs(struct player &p);
// Reports the current run of equal floor steps (run_start, last_step, run_count) unless its
// count is 0.
void report_run(game_state &g);
void edge_step(game_state &g);

// ---- Particles -------------------------------------------------------------------------------

// Takes the free slot with the lowest index; returns it, or -1 when all are in use (then no
// particle changes and nothing is drawn from effect_random).
int spawn_particle(game_state &g, int x, int y);
void update_particle(particle &p, double &effect_state);
// The somersault trail and the update of every live particle (not in the replay-check mode).
void particle_step(game_state &g);
