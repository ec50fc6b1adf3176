#include "game/new_game.h"

#include <memory>

#include "game/rules.h"

namespace {

// Every per-game field back to its initial value; the generator, options and tick hooks stay.
void reset_game_state(game_state &g) {
  const game_random rng = g.rng;
  const game_options options = g.options;
  const tick_hooks hooks = g.hooks;
  // Cleared where it stands: assigning a fresh state would first build all of it (a dozen
  // kilobytes) on the stack, which a check process pays for in page faults.
  std::destroy_at(&g);
  std::construct_at(&g);
  g.rng = rng;
  g.options = options;
  g.hooks = hooks;
}

}  // namespace

void reset_player(player &p) { p = player{}; }

void build_starting_map(game_state &g) {
  clear_floor_map(g.map);
  for (int i = 0; i < 30; ++i) generate_row(g.map, g.settings, g.rng);
}

void new_game_settings(game_state &g, const new_game_setup &setup) {
  reset_game_state(g);
  // Whatever earlier use left in the generator; replays need not reproduce this value.
  g.effect_random_state = game_rand(g.rng) % 102392;
  g.run_count = g.run_size = g.run_start = g.last_step = 0;
  if (setup.from_replay) {
    g.recording = 0;
    g.settings = setup.replay_settings;
    g.seed = setup.replay_seed;
    g.custom_game = is_classic(g.settings) ? 0 : 1;
  } else {
    g.recording = 1;
    g.custom_game = setup.custom_game ? 1 : 0;
    g.settings = setup.custom_game ? setup.custom_settings : classic_settings(0);
    g.settings.rejump = setup.rejump;
    game_srand(g.rng, setup.now_seconds);
    g.seed = game_rand(g.rng);
    if (setup.chosen_seed >= 0) g.seed = setup.chosen_seed % (GAME_RAND_MAX + 1);
  }
}

void new_game_map(game_state &g) {
  game_srand(g.rng, static_cast<uint32_t>(g.seed));
  build_starting_map(g);
  reset_player(g.player);
  g.banner_timer = 0;
  g.hurry_text_y = 480;
  if (g.options.check_mode == 0) g.particles = {};
}

void new_game_rules(game_state &g, const new_game_setup &setup) {
  new_game_settings(g, setup);
  new_game_map(g);
}
