#include "game/bot.h"

#include "game/tick.h"

namespace {

// Steering kept up during the look-ahead of one choice.
enum steering { STEER_LEFT, STEER_RIGHT, STEER_FOLLOW, STEER_NONE };

constexpr int HORIZON = 150;  // ticks; longer than any jump or fall across the screen

uint8_t steering_flags(const game_state &g, steering s) {
  switch (s) {
    case STEER_LEFT: return ACT_LEFT;
    case STEER_RIGHT: return ACT_RIGHT;
    case STEER_FOLLOW: return g.player.vx < 0 ? ACT_LEFT : ACT_RIGHT;
    case STEER_NONE: break;
  }
  return 0;
}

struct outcome {
  bool dead = false;
  bool landed = false;
  int32_t floor = 0;
  double y = 0;
};

// Plays the choice on a copy of the state until the player stands again, dies or time runs out.
outcome look_ahead(const game_state &g, uint8_t first_flags, steering s) {
  game_state c = g;
  c.options.check_mode = 1;
  c.hooks = {};
  outcome o;
  uint8_t flags = first_flags;
  for (int t = 0; t < HORIZON; ++t) {
    begin_loop_iteration(c);
    simulation_tick(c, flags);
    if (c.player.death_timer != 0) {
      o.dead = true;
      return o;
    }
    if (t > 0 && c.player.state == on_floor) break;
    if (t == 0 && first_flags & ACT_JUMP && c.player.state == on_floor) {
      o.dead = true;  // the jump did not start: not a usable choice
      return o;
    }
    flags = steering_flags(c, s);
  }
  o.landed = c.player.state == on_floor;
  o.floor = c.player.floor;
  o.y = c.player.y;
  return o;
}

// Higher is better. Landings low on the screen are worth less: the shaft may scroll them away.
double value(const game_state &g, const outcome &o) {
  if (o.dead) return -1e9;
  if (!o.landed) return -1e8;
  const int32_t gain = o.floor - g.player.floor;
  double v = 100.0 * gain;
  const bool combo_running = g.player.combo_timer != 0;
  if (combo_running && gain == 1) v -= 150;  // a one-floor step would end the combo
  if (o.y > 380) v -= (o.y - 380) * 2;
  return v;
}

struct choice {
  uint8_t flags = 0;
  double value = -1e18;
  int32_t gain = 0;
};

choice best_of(const game_state &g, uint8_t extra, const steering *options, int count) {
  choice best;
  for (int i = 0; i < count; ++i) {
    const uint8_t f = steering_flags(g, options[i]) | extra;
    const outcome o = look_ahead(g, f, options[i]);
    const double v = value(g, o);
    if (v > best.value) {
      best.flags = f;
      best.value = v;
      best.gain = o.landed && !o.dead ? o.floor - g.player.floor : -1000;
    }
  }
  return best;
}

// True when running on in the current direction leaves the floor within a few ticks.
bool edge_ahead(const game_state &g) {
  game_state c = g;
  c.options.check_mode = 1;
  c.hooks = {};
  for (int t = 0; t < 3; ++t) {
    begin_loop_iteration(c);
    simulation_tick(c, steering_flags(c, STEER_FOLLOW));
    if (c.player.state != on_floor) return true;
  }
  return false;
}

}  // namespace

uint8_t bot_input(const game_state &g) {
  const player &p = g.player;
  if (p.death_timer != 0) return 0;

  if (p.state != on_floor) {
    static constexpr steering AIR[] = {STEER_FOLLOW, STEER_LEFT, STEER_RIGHT, STEER_NONE};
    return best_of(g, 0, AIR, 4).flags;
  }

  const bool can_jump = g.settings.rejump != 0 || p.jump_latch == 0;
  if (!can_jump) return steering_flags(g, STEER_FOLLOW);  // releases the jump action

  static constexpr steering JUMPS[] = {STEER_FOLLOW, STEER_LEFT, STEER_RIGHT};
  const choice jump = best_of(g, ACT_JUMP, JUMPS, 3);
  if (jump.gain >= 2) return jump.flags;
  if (edge_ahead(g)) {
    if (jump.gain >= 0) return jump.flags;
    return p.vx < 0 ? ACT_RIGHT : ACT_LEFT;  // turn back onto the floor
  }
  if (p.y > 300 && jump.gain >= 1) return jump.flags;
  return steering_flags(g, STEER_FOLLOW);
}
