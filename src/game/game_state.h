// The one record of per-game simulation state and the types it is made of. Everything here is
// plain data: the rules read settings, seed and one input byte per tick and write this record,
// including the events (sounds, reports, statistics) that the play loop acts on afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/input_flags.h"
#include "game/random.h"

// ---------------------------------------------------------------------------------------------
// Rules settings

// Six signed 32-bit integers in the order the replay record stores them.
struct game_settings {
  int32_t floor_shrink = 1;    // non-zero: floors narrow as the floor number grows
  int32_t floor_size = 1;      // 0..4: +2, 0, -2, -4, -6 cells on every ordinary floor
  int32_t start_speed = 5;     // 0..5: the auto-scroll starts at level 5 - start_speed
  int32_t speed_increase = 1;  // non-zero: one level faster every 1500 ticks, up to 5
  int32_t gravity = 1;         // 0..2: 0.6, 0.8, 1.0 pixels per tick per tick
  int32_t rejump = 1;          // non-zero: a held jump action jumps again at every landing
};

// The classic rules: 1, 1, 5, 1, 1 (rejump is the player's option and not part of the test).
game_settings classic_settings(int32_t rejump);
bool is_classic(const game_settings &s);

// Out-of-range values can only come from a damaged or hand-made replay. The rules never index
// a table with them: these give the value the rules use, clamped into its range.
int32_t effective_floor_size(const game_settings &s);   // 0..4
int32_t effective_start_speed(const game_settings &s);  // 0..5
int32_t effective_gravity(const game_settings &s);      // 0..2
// True when all six values lie in their documented ranges.
bool settings_in_range(const game_settings &s);

// ---------------------------------------------------------------------------------------------
// Floor map

inline constexpr int CELL = 16;
inline constexpr int ROW_COUNT = 32;
inline constexpr int ROW_EMPTY = -1;  // floor_row::kind of a row without a floor
inline constexpr int ROW_FLOOR = 0;

struct floor_row {
  int32_t kind = ROW_EMPTY;  // ROW_FLOOR or ROW_EMPTY
  int32_t left = 0;          // first cell column of the floor
  int32_t right = 0;         // last cell column, inclusive
  int32_t counter = 0;       // row number + 1; row numbers count from 0 at the shaft's bottom
  int32_t label = 0;         // floor number on the sign beside every 10th floor, 0 for none
  int32_t theme = 0;         // tile set: row number / 500, at most 10
};

// The rows by index, 0 lowest on screen and 31 highest, kept in a ring: a new row enters at the
// top by moving where index 0 lies instead of copying every other row down.
struct floor_rows {
  static_assert((ROW_COUNT & (ROW_COUNT - 1)) == 0, "the ring wraps by masking");
  std::array<floor_row, ROW_COUNT> slots{};
  int32_t bottom = 0;  // the slot of index 0

  floor_row &operator[](std::size_t i) { return slots[(std::size_t(bottom) + i) & (ROW_COUNT - 1)]; }
  const floor_row &operator[](std::size_t i) const {
    return slots[(std::size_t(bottom) + i) & (ROW_COUNT - 1)];
  }
  static constexpr std::size_t size() { return ROW_COUNT; }
  // Every index moves down by one; the row that was lowest becomes index 31, left as it was.
  void scroll_one() { bottom = (bottom + 1) & (ROW_COUNT - 1); }

  // Iteration in index order, lowest row first.
  template <class Rows, class Row>
  struct iterator_of {
    Rows *rows;
    std::size_t i;
    Row &operator*() const { return (*rows)[i]; }
    iterator_of &operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const iterator_of &o) const { return i != o.i; }
  };
  using iterator = iterator_of<floor_rows, floor_row>;
  using const_iterator = iterator_of<const floor_rows, const floor_row>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, ROW_COUNT}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, ROW_COUNT}; }
};

struct floor_map {
  floor_rows rows{};    // index 0 lowest on screen, 31 highest
  int32_t scroll = 0;  // pixels scrolled since the game began
};

// ---------------------------------------------------------------------------------------------
// Player

inline constexpr double MAX_SPEED = 12.2;
inline constexpr double GRAVITY_BASE = 0.8;
inline constexpr double WALL_LEFT = 85;
inline constexpr double WALL_RIGHT = 555;
inline constexpr int FOOT = 11;
inline constexpr int DEATH_Y = 540;
inline constexpr int COMBO_TIME = 100;

enum player_state : int32_t { on_floor = 0, rising = 1, peaked = 2, falling = 3 };

struct player {
  double x = 200;            // centre of the character
  double y = 431;            // the feet; standing on a surface at s means y = s - 1
  double vx = 0.001;         // a tiny positive speed: the character faces right at the start
  double vy = 0;             // positive downward
  double takeoff_vx = 0;     // vx at the last take-off
  int32_t floor = 0;         // floor last stood on
  int32_t combo_points = 0;  // points from rewarded combos
  int32_t best_combo = 0;    // largest rewarded combo
  int32_t state = on_floor;  // player_state
  int32_t jump_latch = 1;    // non-zero: the jump action must be released first (rejump off)
  int32_t anim_counter = 0;  // advanced by the play loop's animation step
  int32_t combo_timer = 0;
  int32_t combo_floors = 0;
  int32_t combo_jumps = 0;
  int32_t death_timer = 0;   // 0 while alive, 1 at death, then advanced by the animation step
  int32_t spinning = 0;      // somersault from a fast take-off until the next landing
  int32_t spin_angle = 0;    // 16.16 fixed, 256.0 per turn
  int32_t edge_state = 0;    // 1: only the left foot is supported, 2: only the right foot
  int32_t edge_timer = 0;
  int32_t shake_timer = 0;
  int32_t last_combo = 0;
  int32_t no_combo_floor = 0;
  int32_t lost_combo = 0;
  std::array<int32_t, 5> clock_floor{};     // floor reached at each speed-up
  std::array<int32_t, 5> best_in_a_row{};   // best runs of equal jumps of 1..5 floors
  std::array<int32_t, 5> in_a_row{};        // current runs of equal jumps of 1..5 floors
};

// ---------------------------------------------------------------------------------------------
// Particles (cosmetic; never spawned in the replay-check mode)

inline constexpr int PARTICLE_COUNT = 512;

struct particle {
  int32_t life = 0;   // 0: free slot; 255 at birth
  int32_t x = 0;      // 16.16 fixed pixels
  int32_t y = 0;
  int32_t vx = 0;     // 16.16 fixed pixels per tick
  int32_t vy = 0;
  int32_t frame = 0;  // star image 0..7
};

// ---------------------------------------------------------------------------------------------
// Events of one tick. Cleared at the start of every simulation_tick; the play loop, the sound
// layer, the replay check and the profile read them after the tick.

// Effects-table entries the rules play, as object indices of the effects datafile.
enum game_effect : int32_t {
  EFFECT_MILESTONE = 0,
  EFFECT_HURRY_UP = 10,
  EFFECT_CLOCK = 13,
  EFFECT_IMPACT = 14,
  EFFECT_LANDING = 16,
};
// The combo sound of each combo level 0..9.
inline constexpr std::array<int32_t, 10> EFFECT_COMBO = {8, 18, 9, 17, 21, 1, 5, 6, 15, 20};

// The character's own sounds that the rules play.
enum character_sound : int32_t {
  CHAR_SOUND_JUMP_LO = 0,   // [jumplo]
  CHAR_SOUND_JUMP_MED = 1,  // [jumpmed]
  CHAR_SOUND_JUMP_HI = 2,   // [jumphi]
  CHAR_SOUND_DEATH = 3,     // [death]
  CHAR_SOUND_EDGE = 4,      // [edge]
};

enum sound_source : int32_t { SOUND_FROM_CHARACTER = 0, SOUND_FROM_EFFECTS = 1 };
enum sound_pan_rule : int32_t { PAN_CENTRE = 0, PAN_FROM_X = 1 };
enum sound_pitch_rule : int32_t { PITCH_NORMAL = 0, PITCH_VARIED = 1 };

inline constexpr int32_t PAN_CENTRE_VALUE = 128;
inline constexpr int32_t PITCH_NORMAL_VALUE = 1000;

// One sound to play once at the sound volume. frequency is the base value (1000 or the varied
// pitch already drawn); the player of the event doubles it for fast-forward and skip-ahead.
struct sound_event {
  int32_t source = SOUND_FROM_EFFECTS;  // sound_source
  int32_t id = 0;                       // character_sound or game_effect / EFFECT_COMBO entry
  int32_t pan_rule = PAN_CENTRE;        // sound_pan_rule
  int32_t pan = PAN_CENTRE_VALUE;       // 0..255, already computed from the rule
  int32_t pitch_rule = PITCH_NORMAL;    // sound_pitch_rule
  int32_t frequency = PITCH_NORMAL_VALUE;
  int32_t stop_death_sound = 0;         // non-zero: stop the character's [death] sound first
};

// A rewarded combo, for the replay-check record.
struct combo_report {
  int32_t start_floor = 0;
  int32_t end_floor = 0;
  int32_t floors = 0;
};

// A finished run of equal floor steps (count is never 0), for the replay-check record.
struct run_report {
  int32_t start_floor = 0;
  int32_t step = 0;
  int32_t count = 0;
};

inline constexpr int MAX_TICK_SOUNDS = 16;
inline constexpr int MAX_TICK_REPORTS = 4;

struct tick_events {
  int32_t sound_count = 0;
  std::array<sound_event, MAX_TICK_SOUNDS> sounds{};
  int32_t combo_count = 0;
  std::array<combo_report, MAX_TICK_REPORTS> combos{};
  int32_t run_count = 0;
  std::array<run_report, MAX_TICK_REPORTS> runs{};
  // Jumps started this tick: add to the profile's total_jumps when a profile is loaded (in
  // every kind of game, replays included).
  int32_t jumps = 0;
  // Combo levels to add to the profile's combo_ratings; only filled for a recorded standard
  // game (recording and not custom_game).
  int32_t rating_count = 0;
  std::array<int32_t, MAX_TICK_REPORTS> rating_levels{};
  int32_t player_died = 0;       // the player died in this tick (the play loop notes the time)
  int32_t end_game_request = 0;  // replay-check mode: end the game after this tick
};

// A tick's events started afresh: every count and flag 0. The lists are read only up to their
// counts, so what they held is left in place instead of rewriting some 600 bytes every tick.
inline void clear_tick_events(tick_events &e) {
  e.sound_count = 0;
  e.combo_count = 0;
  e.run_count = 0;
  e.jumps = 0;
  e.rating_count = 0;
  e.player_died = 0;
  e.end_game_request = 0;
}

// ---------------------------------------------------------------------------------------------
// What the rules read besides settings and input: the replay-check mode and the stars option.
// Neither changes the outcome of a game; both only decide what cosmetic work is done.

// The stars option's values.
inline constexpr int32_t STARS_LOTS = 0;  // "Lots": particles, the spinning banner, the hurry-up sign
inline constexpr int32_t STARS_SOME = 1;  // "Some": the stretched banner and the hurry-up sign
inline constexpr int32_t STARS_NONE = 2;  // "Brak": none of them

struct game_options {
  int32_t check_mode = 0;   // replay check: no sound events, no particles, no cosmetic draws
  int32_t stars = STARS_LOTS;
};

struct game_state;

// The replay step's hook: called once per tick, before the steering and jump rules, with this
// tick's input byte. It may record *flags or replace it. Without a hook the flags passed to
// simulation_tick are used unchanged.
struct tick_hooks {
  void (*input_step)(void *user, const game_state &game, uint8_t *flags) = nullptr;
  void *user = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The game state

struct game_state {
  game_settings settings{};
  int32_t seed = 0;
  int32_t custom_game = 0;
  int32_t recording = 0;
  floor_map map{};
  struct player player{};
  double effect_random_state = 0;
  int32_t tick_count = 0;
  int32_t speed_level = -1;  // -1 until the auto-scroll starts, then 0..5
  int32_t speed_ups = 0;
  int32_t hurry_counter = 0;
  int32_t clock_counter = 0;
  int32_t hurry_text_y = 480;
  int32_t banner_timer = 0;
  int32_t banner_scale = 0;   // 16.16 fixed
  int32_t banner_image = -1;  // combo level whose banner picture is shown; -1 for none
  std::array<particle, PARTICLE_COUNT> particles{};
  int32_t combos_done = 0;
  int32_t combo_floors_total = 0;
  int32_t combo_start_floor = 0;
  // The floor the running combo's first jump left from, as the check report shows it.
  // combo_start_floor follows the rules (no_combo_floor reads it) and moves only on a tick
  // that stands with no combo running, so it still holds an earlier combo's start when a combo
  // begins right after another ended (in the same tick, or while the player was in the air).
  int32_t combo_began_floor = 0;
  int32_t last_jump_size = 0;
  int32_t run_start = 0;
  int32_t run_size = 0;
  int32_t run_count = 0;
  int32_t last_step = 0;
  int32_t next_milestone = 50;
  int32_t fall_timer = 0;

  uint8_t input_flags = 0;  // this tick's flags as left by the replay step

  // Not reset by a new game: the generator runs on across games, and the options and hooks
  // belong to the caller.
  game_random rng{};
  game_options options{};
  tick_hooks hooks{};

  tick_events events{};
};

// score = 10 x floor + combo_points
int32_t game_score(const game_state &g);

// A game's results, in the order and under the names the replay and its check report use:
// combo is the player's best_combo, ccc the floors reached at the five speed-ups (clock_floor)
// and js the best runs of equal jumps of 1 to 5 floors (best_in_a_row).
struct game_results {
  int32_t score = 0, floor = 0, combo = 0, no_combo_floor = 0, lost_combo = 0;
  std::array<int32_t, 5> ccc{};
  std::array<int32_t, 5> js{};
};
game_results results_of_game(const game_state &g);
