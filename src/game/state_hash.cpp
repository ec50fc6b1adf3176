/*
 * Folds a game's state into a 64-bit FNV-1a digest. Each value is fed as fixed-width little-endian
 * bytes, field by field, so the digest ignores host byte order and struct padding. The rule state
 * always comes first, in a fixed order. The cosmetic part (options, effect generator, particles,
 * sounds, end request) is added only on request, so runs can be compared on the rules alone or in
 * full.
 */
#include "game/state_hash.h"

#include <cstring>

namespace {

// FNV-1a over the little-endian bytes of each value.
struct hasher {
  // This is the FNV offset basis; each byte is XORed in and then multiplied by the FNV prime,
  // wrapping at 64 bits.
  uint64_t h = 14695981039346656037ull;
  void bytes(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
  // Cast to unsigned first, so -1 hashes as four 0xff bytes.
  void i32(int32_t v) { bytes(static_cast<uint32_t>(v), 4); }
  void u32(uint32_t v) { bytes(v, 4); }
  void f64(double v) {
    uint64_t b;
    // The raw bit pattern is hashed, so 0.0 and -0.0 differ and results must agree to the last
    // bit.
    std::memcpy(&b, &v, sizeof b);
    bytes(b, 8);
  }
  template <std::size_t N>
  void arr(const std::array<int32_t, N> &a) {
    for (int32_t v : a) i32(v);
  }
};

}  // namespace

uint64_t game_state_hash(const game_state &g, bool include_cosmetic) {
  hasher h;
  const game_settings &s = g.settings;
  // Feeding order is part of the digest; reordering any field changes every hash.
  for (int32_t v : {s.floor_shrink, s.floor_size, s.start_speed, s.speed_increase, s.gravity, s.rejump})
    h.i32(v);
  h.i32(g.seed);
  h.i32(g.custom_game);
  h.i32(g.recording);
  for (const floor_row &r : g.map.rows)
    for (int32_t v : {r.kind, r.left, r.right, r.counter, r.label, r.theme}) h.i32(v);
  h.i32(g.map.scroll);

  const player &p = g.player;
  for (double v : {p.x, p.y, p.vx, p.vy, p.takeoff_vx}) h.f64(v);
  for (int32_t v : {p.floor, p.combo_points, p.best_combo, p.state, p.jump_latch, p.anim_counter,
                    p.combo_timer, p.combo_floors, p.combo_jumps, p.death_timer, p.spinning,
                    p.spin_angle, p.edge_state, p.edge_timer, p.shake_timer, p.last_combo,
                    p.no_combo_floor, p.lost_combo})
    h.i32(v);
  h.arr(p.clock_floor);
  h.arr(p.best_in_a_row);
  h.arr(p.in_a_row);

  for (int32_t v : {g.tick_count, g.speed_level, g.speed_ups, g.hurry_counter, g.clock_counter,
                    g.hurry_text_y, g.banner_timer, g.banner_scale, g.banner_image, g.combos_done,
                    g.combo_floors_total, g.combo_start_floor, g.combo_began_floor,
                    g.last_jump_size, g.run_start, g.run_size, g.run_count, g.last_step,
                    g.next_milestone, g.fall_timer})
    h.i32(v);
  h.i32(g.input_flags);
  h.u32(g.rng.next);

  const tick_events &e = g.events;
  h.i32(e.combo_count);
  // Only the filled entries are hashed, after their count, so stale slots beyond the count never
  // affect the digest.
  for (int i = 0; i < e.combo_count; ++i)
    for (int32_t v : {e.combos[i].start_floor, e.combos[i].end_floor, e.combos[i].floors}) h.i32(v);
  h.i32(e.run_count);
  for (int i = 0; i < e.run_count; ++i)
    for (int32_t v : {e.runs[i].start_floor, e.runs[i].step, e.runs[i].count}) h.i32(v);
  h.i32(e.jumps);
  h.i32(e.rating_count);
  for (int i = 0; i < e.rating_count; ++i) h.i32(e.rating_levels[i]);
  h.i32(e.player_died);

  if (include_cosmetic) {
    h.i32(g.options.check_mode);
    h.i32(g.options.stars);
    h.f64(g.effect_random_state);
    for (const particle &pt : g.particles)
      for (int32_t v : {pt.life, pt.x, pt.y, pt.vx, pt.vy, pt.frame}) h.i32(v);
    h.i32(e.sound_count);
    for (int i = 0; i < e.sound_count; ++i) {
      const sound_event &se = e.sounds[i];
      for (int32_t v : {se.source, se.id, se.pan_rule, se.pan, se.pitch_rule, se.frequency,
                        se.stop_death_sound})
        h.i32(v);
    }
    h.i32(e.end_game_request);
  }
  return h.h;
}
