/*
 * Builds games and plays them for the simulation tests. started_game fills a new-game setup, runs
 * new_game_rules and then start_play. put_floor and clear_rows edit map rows directly. play_bot
 * feeds the bot's input into the loop each tick and records the inputs and, if asked, a state hash
 * after each tick.
 */
#include "game/sim_support.h"

#include "game/bot.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "game/tick.h"

game_state started_game(uint32_t now_seconds, int32_t check_mode, game_settings custom,
                        bool custom_game) {
  game_state g;
  g.options.check_mode = check_mode;
  new_game_setup setup;
  setup.now_seconds = now_seconds;
  setup.custom_game = custom_game;
  setup.custom_settings = custom;
  // Custom games take rejump from their settings; all others play with rejump on.
  setup.rejump = custom_game ? custom.rejump : 1;
  new_game_rules(g, setup);
  start_play(g);
  return g;
}

void put_floor(floor_map &map, int i, int left, int right, int32_t counter) {
  floor_row &r = map.rows[i];
  r.kind = ROW_FLOOR;
  r.left = left;
  r.right = right;
  r.counter = counter;
}

void clear_rows(floor_map &map) {
  for (floor_row &r : map.rows) r.kind = ROW_EMPTY;
}

std::vector<uint8_t> play_bot(game_state &g, int max_ticks, std::vector<uint64_t> *hashes,
                              bool include_cosmetic) {
  std::vector<uint8_t> inputs;
  for (int t = 0; t < max_ticks; ++t) {
    // The bot chooses from the state before the tick, and the input is kept so the same flags can
    // be fed back later.
    const uint8_t f = bot_input(g);
    inputs.push_back(f);
    // The third argument is true on ticks 0, 10, 20 and so on.
    run_loop_iteration(g, f, t % 10 == 0);
    if (hashes) hashes->push_back(game_state_hash(g, include_cosmetic));
    // The input and hash of the death tick are already stored, so the returned inputs end with
    // that tick.
    if (g.events.player_died) break;
  }
  return inputs;
}
