// Cost of one play-screen frame: draw_play_screen into the back buffer plus present, on a busy
// scene (every particle alive, the combo banner spinning, the replay panel with a scrolling
// comment). With a display server it presents to a real 640x480x16 window; without one it
// presents to a memory bitmap standing in for the screen, which leaves out the copy to X.
#include <benchmark/benchmark.h>

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/data_password.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/platform.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "media/character.h"
#include "media/png.h"
#include "play/play_screen.h"

namespace {

// Everything one busy frame needs, built once and shared by both benchmarks; stand_in_frames holds
// plain rectangles used only when the character's own frames fail to load.
struct scene {
  bool ready = false;
  bool real_screen = false;
  DATAFILE *data = nullptr;
  character hero;
  BITMAP *stand_in_frames[CHARACTER_FRAME_COUNT] = {};
  game_state game;
  play_view view;
  play_screen_sources src;
};

// ready is set before any setup, so a setup that fails partway is never retried; each early return
// leaves data null, which both benchmarks check before running.
scene &busy_scene() {
  static scene s;
  if (s.ready) return s;
  s.ready = true;
  const char *display = std::getenv("DISPLAY");
  // The library is started only if nothing has started it yet, so whichever benchmark runs first
  // decides the mode.
  if (!system_driver) {
    if (display && *display && allegro_init() == 0) {
      set_color_depth(16);
      s.real_screen = set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) == 0;
    } else {
      install_allegro(SYSTEM_NONE, &errno, atexit);
    }
  }
  register_png();
  set_color_depth(16);
  // Without a real window, screen becomes a memory bitmap so present has somewhere to copy.
  if (!s.real_screen) screen = create_bitmap(640, 480);
  back_buffer = create_bitmap(640, 480);

  const std::string game_dir = executable_folder() + "../game";
  // The datafile path is relative to the game folder; if the folder is missing, data stays null.
  if (chdir(game_dir.c_str()) != 0) return s;
  set_color_conversion(COLORCONV_TOTAL);
  // The password is set only around this one load and cleared straight after.
  packfile_password(data_password());
  s.data = load_datafile("data/data.dat");
  packfile_password(nullptr);
  if (!s.data) return s;

  int uses_datafile = 0;
  PALETTE palette;
  BITMAP *preview = character_preview(DEFAULT_CHARACTER, &uses_datafile, palette);
  character_init(&s.hero, DEFAULT_CHARACTER, uses_datafile);
  if (preview && character_load_frames(&s.hero)) {
    s.src.frames = s.hero.frames;
  } else {
    for (int i = 0; i < CHARACTER_FRAME_COUNT; i++) {
      s.stand_in_frames[i] = create_bitmap(32, 48);
      clear_to_color(s.stand_in_frames[i], makecol(200, 100 + 8 * i, 50));
    }
    s.src.frames = s.stand_in_frames;
  }
  if (preview) destroy_bitmap(preview);

  new_game_setup setup;
  setup.now_seconds = 2026;
  new_game_rules(s.game, setup);
  start_play(s.game);
  s.game.recording = 0;
  s.game.custom_game = 1;
  s.game.settings.floor_size = 3;
  s.game.map.scroll = 5000;
  s.game.hurry_text_y = 220;
  s.game.banner_timer = 40;
  s.game.banner_scale = 65536;
  s.game.banner_image = 7;
  s.game.player.combo_timer = 60;
  s.game.player.combo_floors = 23;
  s.game.player.state = rising;
  s.game.player.vy = -20;
  s.game.player.vx = 11.5;
  s.game.player.spinning = 1;
  s.game.player.spin_angle = 77 << 16;
  s.game.player.y = 250;
  s.game.clock_counter = 700;
  // Strides 37 and 53 spread the particles over x 40 to 599 and y 20 to 459, shifted into 16.16
  // fixed point; for example, i = 1 gives x 77 and y 73.
  for (int i = 0; i < PARTICLE_COUNT; i++) {
    particle &p = s.game.particles[i];
    p.life = 200;
    p.x = ((40 + (i * 37) % 560) << 16);
    p.y = ((20 + (i * 53) % 440) << 16);
    p.frame = i % 8;
  }
  s.src.data = s.data;
  s.src.stars = 0;
  s.src.replay_name = "Hopster";
  s.src.replay_comment = "a long climb through every tile set, with combos";
  s.src.replay_entry_count = 5000;
  s.src.replay_index = 2500;
  s.view = new_play_view(s.game.player.anim_counter);
  play_view_start(s.view, s.game);
  start_replay_panel(s.view, s.src);
  return s;
}

void BM_DrawPlayScreenAndPresent(benchmark::State &state) {
  scene &s = busy_scene();
  if (!s.data) {
    state.SkipWithError("no main datafile next to the benchmark (build/game)");
    return;
  }
  for (auto _ : state) {
    play_view_step(s.view, s.game);  // the comment keeps scrolling, as between a game's frames
    draw_play_screen(back_buffer, s.game, s.view, s.src);
    present(back_buffer);
    // This keeps the scale within 32768 to 65535: 65536 becomes 32768 + (68813 % 32768) = 36045,
    // then 39322, and so on, wrapping back near 32768.
    s.game.banner_scale = 32768 + (s.game.banner_scale + 3277) % 32768;  // keep the banner turning
  }
  state.SetLabel(s.real_screen ? "X11 window 640x480x16" : "memory screen (no display)");
}
BENCHMARK(BM_DrawPlayScreenAndPresent)->Unit(benchmark::kMicrosecond);

void BM_DrawPlayScreenOnly(benchmark::State &state) {
  scene &s = busy_scene();
  if (!s.data) {
    state.SkipWithError("no main datafile next to the benchmark (build/game)");
    return;
  }
  // There is no view step and no present here, so every pass draws the same frame, which separates
  // drawing cost from the step and the present.
  for (auto _ : state) draw_play_screen(back_buffer, s.game, s.view, s.src);
}
BENCHMARK(BM_DrawPlayScreenOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
