// Start-up cost of the sounds: reading data/sfx13.dat and decoding all 22 Ogg Vorbis objects
// into samples (load_effects), and the game music alone. Run from the build folder, or set
// SKYHOP_GAME_DIR to the game folder.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/data_password.h"
#include "base/log.h"
#include "media/ogg.h"
#include "media/sound.h"

namespace {

bool enter_game_folder() {
  static bool ready = [] {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
    check_mode = 1;  // keep the log out of the measurement
    const char *dir = std::getenv("SKYHOP_GAME_DIR");
    return chdir(dir ? dir : "game") == 0;
  }();
  return ready;
}

void BM_LoadEffects(benchmark::State &state) {
  if (!enter_game_folder()) {
    state.SkipWithError("game folder not found");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(load_effects());
    release_effects();
  }
}
BENCHMARK(BM_LoadEffects)->Unit(benchmark::kMillisecond);

void BM_DecodeGameMusic(benchmark::State &state) {
  if (!enter_game_folder()) {
    state.SkipWithError("game folder not found");
    return;
  }
  packfile_password(data_password());
  DATAFILE *sfx = load_datafile("data/sfx13.dat");
  packfile_password(nullptr);
  if (!sfx) {
    state.SkipWithError("data/sfx13.dat not loaded");
    return;
  }
  for (auto _ : state) {
    ogg_source *src = ogg_from_memory(sfx[SFX_GAME_MUSIC].dat, int(sfx[SFX_GAME_MUSIC].size));
    SAMPLE *s = sample_from_ogg(src);
    ogg_release(src);
    benchmark::DoNotOptimize(s);
    destroy_sample(s);
  }
  unload_datafile(sfx);
}
BENCHMARK(BM_DecodeGameMusic)->Unit(benchmark::kMillisecond);

}  // namespace
