// skr-hashes: plays a replay through a session, once as the check does and once as the viewer
// does, and prints the state's fingerprint after every tick. A refactor that keeps these lines
// byte for byte has changed no rule and no order of a step.
//
//   skr-hashes REPLAY.skr  ->  "<mode> <tick> <death timer> <shake> <hash>" per tick
#include <cinttypes>
#include <cstdio>

#include "check/check_run.h"
#include "game/new_game.h"
#include "game/state_hash.h"
#include "replay/play_session.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

namespace {

void trace(replay &r, play_mode mode, const char *name) {
  play_session session(mode);
  new_game_setup setup;
  replay_playback_setup(r, setup);
  new_game_rules(*session.game, setup);
  session.start(&r);
  for (;;) {
    const play_step step = session.step(0);
    std::printf("%s %" PRId64 " %d %d %016" PRIx64 "\n", name, session.ticks, step.death_timer_after_tick,
                step.shake_offset, game_state_hash(*session.game));
    if (step.over) break;
    if (session.ticks_after_stream > CHECK_TICKS_AFTER_STREAM) break;
    if (session.ticks >= CHECK_TICK_LIMIT) break;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skr-hashes REPLAY.skr\n");
    return 2;
  }
  replay *r = load_replay(argv[1]);
  if (!r) {
    std::fprintf(stderr, "skr-hashes: cannot load %s\n", argv[1]);
    return 1;
  }
  trace(*r, play_mode::check, "check");
  trace(*r, play_mode::viewing, "view");
  replay_free(r);
  return 0;
}
