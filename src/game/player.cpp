#include <cmath>

#include "game/numbers.h"
#include "game/rules.h"

using namespace rules_math;

namespace {

constexpr double ACCELERATION = 0.3;
constexpr double TURN_DAMPING = 0.7;
constexpr double FRICTION = 0.9;
constexpr double WALL_BOUNCE = -0.9;
constexpr double SPIN_THRESHOLD = -22;
constexpr double UPWARD_LIMIT = -100;
constexpr double LOWEST_Y = 1000;
constexpr double GRAVITY_OFFSET[3] = {-0.2, 0, 0.2};

}  // namespace

int32_t pan_from_x(double x) {
  const float f = static_cast<float>(wide(x) / ext(640));
  return static_cast<int32_t>(static_cast<ext>(f) * ext(192) + ext(32));
}

void emit_sound(game_state &g, int32_t source, int32_t id, int32_t pan_rule, int32_t pitch_rule,
                int32_t stop_death_sound) {
  if (g.options.check_mode) return;
  sound_event e;
  e.source = source;
  e.id = id;
  e.pan_rule = pan_rule;
  e.pan = pan_rule == PAN_FROM_X ? pan_from_x(g.player.x) : PAN_CENTRE_VALUE;
  e.pitch_rule = pitch_rule;
  e.frequency = pitch_rule == PITCH_VARIED ? 900 + effect_random(g.effect_random_state) % 400
                                           : PITCH_NORMAL_VALUE;
  e.stop_death_sound = stop_death_sound;
  tick_events &ev = g.events;
  if (ev.sound_count < MAX_TICK_SOUNDS) ev.sounds[ev.sound_count++] = e;
}

int32_t jump_sound(double vy) {
  if (vy < SPIN_THRESHOLD) return CHAR_SOUND_JUMP_HI;
  if (vy < -15) return CHAR_SOUND_JUMP_MED;
  return CHAR_SOUND_JUMP_LO;
}

bool start_jump(player &p) {
  if (p.state != on_floor) return false;
  p.state = rising;
  const double speed = 2 * std::fabs(p.vx);  // exact: doubling a double
  p.vy = -(speed > MAX_SPEED ? speed : MAX_SPEED);
  p.takeoff_vx = p.vx;
  if (p.vy < SPIN_THRESHOLD) p.spinning = 1;
  p.spin_angle = 0;
  return true;
}

namespace {

// The jump sound and the profile's jump count of a started jump.
void jump_started(game_state &g) {
  emit_sound(g, SOUND_FROM_CHARACTER, jump_sound(g.player.vy), PAN_FROM_X, PITCH_VARIED);
  g.events.jumps += 1;
}

}  // namespace

void apply_input(game_state &g, uint8_t flags) {
  player &p = g.player;
  if (flags & ACT_LEFT) {
    if (p.vx > 0) p.vx = store(wide(p.vx) * wide(TURN_DAMPING));
    p.vx = store(wide(p.vx) - wide(ACCELERATION));
  } else if (flags & ACT_RIGHT) {
    if (p.vx < 0) p.vx = store(wide(p.vx) * wide(TURN_DAMPING));
    p.vx = store(wide(p.vx) + wide(ACCELERATION));
  } else {
    p.vx = store(wide(p.vx) * wide(FRICTION));
  }

  const bool jump = flags & ACT_JUMP;
  if (g.settings.rejump != 0) {
    if (jump && start_jump(p)) jump_started(g);
  } else {
    if (jump && p.jump_latch == 0 && start_jump(p)) {
      p.jump_latch = -1;
      jump_started(g);
    }
    if (!jump) p.jump_latch = 0;
  }
}

void move_player(player &p, const game_settings &settings) {
  if (p.vy < UPWARD_LIMIT) p.vy = UPWARD_LIMIT;
  if (p.vy > MAX_SPEED) p.vy = MAX_SPEED;
  if (p.vx < -MAX_SPEED) p.vx = -MAX_SPEED;
  if (p.vx > MAX_SPEED) p.vx = MAX_SPEED;

  p.x = store(wide(p.x) + wide(p.vx));
  p.y = store(wide(p.y) + wide(p.vy));
  if (p.y > LOWEST_Y) p.y = LOWEST_Y;

  if (p.x > WALL_RIGHT) {
    p.x = WALL_RIGHT;
    p.vx = store(wide(WALL_BOUNCE) * wide(p.vx));
  }
  if (p.x < WALL_LEFT) {
    p.x = WALL_LEFT;
    p.vx = store(wide(WALL_BOUNCE) * wide(p.vx));
  }

  if (p.state != on_floor) {
    const double g = GRAVITY_OFFSET[effective_gravity(settings)];
    p.vy = store((wide(GRAVITY_BASE) + wide(g)) + wide(p.vy));
    if (p.state == rising && p.vy > 0) p.state = peaked;
  }
}

namespace {

// The foot's path from P (new) to Q (old) against the floor's surface line. The crossing lies at
// t along the line and u along the floor's span, t = num_t / den and u = num_u / den, both
// quotients of integers.
struct foot_path {
  bool hit = false;  // the path crosses the line within the span: t and u both in [0, 1]
  int64_t num_u = 0, den = 1, w = 0;
  int span_left = 0;
};

// A quotient n / d of integers rounded to the extended format lies in [0, 1] exactly when the
// exact quotient does: 0 and 1 are exact, and for |d| < 2^63 a quotient off 0 or 1 is at least
// 1 / |d| > 2^-63 away from them, more than the rounding moves it. So the test needs no division.
bool quotient_in_unit_range(int64_t n, int64_t d) { return d > 0 ? n >= 0 && n <= d : n <= 0 && n >= d; }

foot_path foot_test(int px, int py, int qx, int qy, int surface_y, int span_left, int span_right) {
  const int64_t dx = qx - px;
  const int64_t dy = qy - py;
  const int64_t w = span_right - span_left;
  const int64_t den = w * dy;
  if (den == 0) return {};
  const int64_t num_t = (surface_y - py) * w;
  const int64_t num_u = (surface_y - py) * dx - (span_left - px) * dy;
  if (!quotient_in_unit_range(num_u, den) || !quotient_in_unit_range(num_t, den)) return {};
  return {true, num_u, den, w, span_left};
}

// Where a hitting foot crosses the line; only a landing reads it.
int crossing_x(const foot_path &f) {
  const ext u = static_cast<ext>(f.num_u) / static_cast<ext>(f.den);
  return f.span_left + static_cast<int32_t>(u * static_cast<ext>(f.w) + ext(0.5));
}

}  // namespace

void collide_floors(game_state &g, int x_old, int y_old) {
  player &p = g.player;
  const int x_new = trunc_int(p.x);
  const int y_new = trunc_int(p.y);

  int surface_y = 0, span_left = 0, span_right = 0;
  if (!find_floor_at(g.map, y_new, surface_y, span_left, span_right) &&
      !find_floor_at(g.map, y_old, surface_y, span_left, span_right)) {
    if (p.state == peaked || p.state == on_floor) p.state = falling;
    return;
  }

  const foot_path left = foot_test(x_new - FOOT, y_new + 1, x_old - FOOT, y_old, surface_y,
                                  span_left, span_right);
  const foot_path right = foot_test(x_new + FOOT, y_new + 1, x_old + FOOT, y_old, surface_y,
                                   span_left, span_right);

  if (!left.hit && !right.hit && (p.state == peaked || p.state == on_floor)) p.state = falling;
  p.edge_state = left.hit == right.hit ? 0 : (left.hit ? 1 : 2);
  if (!left.hit && !right.hit) return;
  if (p.state == on_floor || p.state == rising) return;

  emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_LANDING, PAN_FROM_X, PITCH_VARIED);
  p.state = on_floor;
  p.vy = 0;
  p.y = surface_y - 1;
  p.x = left.hit ? crossing_x(left) + FOOT : crossing_x(right) - FOOT;
  p.spinning = 0;
}
