#include "replay/replay_game.h"

#include <cstring>

#include "game/new_game.h"

namespace {

// The flags of the live game's first tick: entry 0 counts the leading ticks without input.
uint8_t first_live_flags(const replay &r) {
  if (r.entry_count < 1) return 0;
  if (r.entries[0].repeat > 0) return r.entries[0].flags;
  return r.entry_count >= 2 ? r.entries[1].flags : 0;
}

}  // namespace

void replay_input_step(void *user, const game_state &game, uint8_t *flags) {
  auto &d = *static_cast<replay_driver *>(user);
  if (!d.rec) return;
  if (d.recording) {
    replay_record_step(*d.rec, d.index, *flags, game.player.death_timer == 0);
    return;
  }
  if (d.index == 0)
    d.before_stream_flags = game.settings.rejump == 0 ? uint8_t(first_live_flags(*d.rec) & ACT_JUMP) : 0;
  const bool before_stream = d.index <= 1;
  if (d.index == 0) *flags = 0;  // whatever was read before the game is no input of it
  replay_play_step(*d.rec, d.index, d.used, *flags);
  if (before_stream) *flags |= d.before_stream_flags;
}

void attach_replay(game_state &g, replay_driver &driver) {
  g.hooks.input_step = replay_input_step;
  g.hooks.user = &driver;
}

bool replay_start_recording(replay_ptr &out, const game_state &g, const char *player_name) {
  out.reset(replay_create(REPLAY_CAPACITY));
  if (!out) return false;
  if (player_name) {
    // A string copy over "Hopster": the bytes after the name's terminator keep what the new
    // record held, as every saved replay has them.
    const std::size_t n = strnlen(player_name, sizeof out->name - 1);
    std::memcpy(out->name, player_name, n);
    out->name[n] = '\0';
  }
  out->floor_shrink = g.settings.floor_shrink;
  out->floor_size = g.settings.floor_size;
  out->start_speed = g.settings.start_speed;
  out->speed_increase = g.settings.speed_increase;
  out->gravity = g.settings.gravity;
  out->seed = g.seed;
  return true;
}

game_settings replay_game_settings(const replay &r) {
  game_settings s;
  s.floor_shrink = r.floor_shrink;
  s.floor_size = r.floor_size;
  s.start_speed = r.start_speed;
  s.speed_increase = r.speed_increase;
  s.gravity = r.gravity;
  s.rejump = r.rejump;
  return s;
}

void replay_playback_setup(const replay &r, new_game_setup &setup) {
  setup.from_replay = 1;
  setup.replay_settings = replay_game_settings(r);
  setup.replay_seed = r.seed;
}

void replay_store_results(replay &r, const game_state &g) {
  const game_results res = results_of_game(g);
  r.score = res.score;
  r.floor = res.floor;
  r.combo = res.combo;
  r.rejump = g.settings.rejump;
  r.no_combo_floor = res.no_combo_floor;
  r.lost_combo = res.lost_combo;
  for (int i = 0; i < 5; i++) {
    r.ccc[i] = res.ccc[i];
    r.js[i] = res.js[i];
  }
}
