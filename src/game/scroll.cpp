/*
 * Moves the shaft down each tick: a push while the player is high on screen, then an auto-scroll
 * that grows with speed_level. Each scrolled pixel is added to the player's y and to the caller's
 * y_old, so the floor test compares positions in one frame. death_step starts a death below
 * DEATH_Y, and impact_step counts the fall until the impact.
 */
#include "game/numbers.h"
#include "game/rules.h"

namespace {

constexpr int AUTO_SCROLL_AFTER = 100;   // the auto-scroll starts once scroll exceeds this
constexpr int SPEED_UP_PERIOD = 1500;    // hurry_counter ticks per speed-up
constexpr int TOP_LEVEL = 5;
constexpr int TOP_LEVEL_REWIND = 45;

}  // namespace

int push_amount(double y) {
  // 13 above the screen's top, then one band every 20 pixels down to 160. For 0 <= y < 160,
  // y < 20 (k + 1) exactly when trunc(y) / 20 <= k, so the band is found without a search.
  static constexpr int BAND_PIXELS[8] = {10, 8, 6, 5, 4, 3, 2, 1};
  if (y < 0) return 13;
  if (!(y < 160)) return 0;
  // For example, y 45.7 truncates to 45, which is band 2, so the push is 6 pixels.
  return BAND_PIXELS[static_cast<int>(y) / 20];
}

void scroll_step(game_state &g, int &y_old) {
  player &p = g.player;
  floor_map &map = g.map;
  const bool alive = p.death_timer == 0;
  // This is the position within a cell before this tick's scrolling. If it is smaller afterwards,
  // a cell boundary was crossed and a new row is generated.
  const int old_sub = map.scroll % CELL;
  int a = 0;

  const int push = push_amount(p.y);
  if (push > 0) {
    a = push;
    map.scroll += a;
    p.y = rules_math::store(rules_math::wide(p.y) + rules_math::ext(a));
    y_old += a;
  }

  if (alive) g.clock_counter += 1;

  if (map.scroll <= AUTO_SCROLL_AFTER || !alive) {
    if (alive) {
      g.clock_counter = 0;
      g.hurry_counter = 0;
    }
  } else {
    // -1 means the level is still unset, so the first auto-scroll derives it; an effective start
    // speed of 2 gives level 3.
    if (g.speed_level == -1) g.speed_level = TOP_LEVEL - effective_start_speed(g.settings);
    int step = 0;
    if (g.speed_level > 0) step = g.speed_level;
    else if (g.speed_level == 0 && (g.tick_count % 2) != 0) step = 1;
    if (step > 0) {
      map.scroll += step;
      p.y = rules_math::store(rules_math::wide(p.y) + rules_math::ext(step));
      y_old += step;
      a += step;
    }
  }

  if (g.hurry_text_y >= -99 && g.hurry_text_y <= 479) g.hurry_text_y -= 2;

  // Each speed-up needs another 1500 hurry ticks; the third one needs hurry_counter above 4500.
  if (g.settings.speed_increase != 0 && alive &&
      g.hurry_counter > SPEED_UP_PERIOD * (g.speed_ups + 1) && g.speed_level < TOP_LEVEL) {
    g.speed_level += 1;
    if (g.speed_ups >= 0 && g.speed_ups < 5) p.clock_floor[g.speed_ups] = p.floor;
    g.speed_ups += 1;
    g.hurry_text_y = 479;
    emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_HURRY_UP, PAN_CENTRE, PITCH_NORMAL);
    emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_CLOCK, PAN_CENTRE, PITCH_NORMAL);
  }

  if (g.speed_level == TOP_LEVEL) {
    g.hurry_counter -= TOP_LEVEL_REWIND;
    if (alive) g.clock_counter -= TOP_LEVEL_REWIND;
  }

  if (map.scroll % CELL < old_sub || a > 15) generate_row(map, g.settings, g.rng);
}

void death_step(game_state &g) {
  player &p = g.player;
  if (!(p.y > DEATH_Y && p.death_timer == 0)) return;
  if (g.options.check_mode) g.events.end_game_request = 1;
  g.events.player_died = 1;
  if (p.combo_timer != 0 && p.combo_jumps > 1) p.lost_combo = p.combo_floors;
  p.combo_timer = 0;
  p.death_timer = 1;
  emit_sound(g, SOUND_FROM_CHARACTER, CHAR_SOUND_DEATH, PAN_FROM_X, PITCH_NORMAL);
  g.fall_timer = 1;
  fold_runs(p);
  report_run(g);
  if (g.combos_done == 0 && p.no_combo_floor < p.floor) p.no_combo_floor = p.floor;
  g.last_jump_size = 0;
}

void impact_step(game_state &g) {
  if (g.fall_timer == 0) return;
  g.fall_timer += 1;
  // The fall lasts five ticks per floor, capped at 250. From floor 10 the impact comes when
  // fall_timer reaches 51; from floor 0 it comes on the first call.
  if (5 * g.player.floor < g.fall_timer || g.fall_timer > 250) {
    emit_sound(g, SOUND_FROM_EFFECTS, EFFECT_IMPACT, PAN_FROM_X, PITCH_NORMAL, 1);
    g.fall_timer = 0;
    g.player.shake_timer = 24;
  }
}
