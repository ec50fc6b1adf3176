// Interim start-up: opens the window, shows the loading logo over the loaded datafiles and waits
// for Escape or the close button. The full start-up sequence and main menu replace it.
#include "app/startup.h"
#include "media/data_index.h"

#include <allegro.h>

#include <cstdio>

#include "app/command_line.h"
#include "base/data_password.h"
#include "base/log.h"
#include "base/platform.h"
#include "build_config.h"
#include "play/check_run.h"

namespace {

volatile int close_requested = 0;
void on_close_button() { close_requested = 1; }
END_OF_FUNCTION(on_close_button)

// The check run: no display, datafiles, sound, profile or characters; the report is the only
// output. The game library goes down without the shutdown sequence, which would save files.
int run_replay_check(command_line &cl) {
  log_msg("Inicjaliz. gracza");
  log_msg("Running replay.");
  const std::string report = check_replay(*cl.loaded, cl.report);
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  allegro_exit();
  return 0;
}

}  // namespace

int run_game(int argc, char **argv) {
  log_msg("\nINIT GAME");
  command_line cl = read_command_line(argc, argv, profile_file_loads);
  if (!cl.ok) {
    if (!cl.error_reported) {
      log_msg("* Failed to initialize the game *");
      text_mode_message("Failed to initialize the game.");
    }
    log_msg("Cleaning up Allegro");
    log_msg("Done...");
    return 1;
  }
  if (cl.mode == launch_mode::check) return run_replay_check(cl);
  if (cl.mode == launch_mode::replay) current_replay = cl.loaded.release();

  set_window_title("Skyhop v1.4");
  set_color_depth(16);
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0 &&
      set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 640, 480, 0, 0) != 0) {
    log_msg(" *** failed to set graphics mode");
    text_mode_message("Failed to initialize the game.");
    return 1;
  }
  log_msg("Graphics mode set. (screen = %d)", screen ? 1 : 0);
  set_close_button_callback(on_close_button);
  install_timer();
  install_keyboard();

  set_color_conversion(COLORCONV_NONE);
  packfile_password(SKYHOP_LOADER_PASSWORD_TEXT);
  DATAFILE *loader = load_datafile(LOADING_DATAFILE);
  packfile_password(nullptr);
  log_msg("Laduje loadera");
  if (!loader) {
    log_msg(" *** failed");
    text_mode_message("Failed to load loader datafile.");
    return 1;
  }
  set_palette(static_cast<RGB *>(loader[0].dat));
  clear_to_color(screen, makecol(255, 255, 255));
  BITMAP *logo = static_cast<BITMAP *>(loader[1].dat);
  draw_sprite(screen, logo, 320 - logo->w / 2, 200 - logo->h / 2);
  unload_datafile(loader);

  set_color_conversion(COLORCONV_TOTAL);
  packfile_password(data_password());
  DATAFILE *main_data = load_datafile(MAIN_DATAFILE);
  packfile_password(nullptr);
  if (!main_data) {
    log_msg(" *** failed");
    text_mode_message("Blad ladowania datafile.");
    return 1;
  }
  textout_centre_ex(screen, font, "Esc", 320, 420, makecol(150, 150, 150), -1);

  while (!close_requested && !key[KEY_ESC]) rest(10);
  unload_datafile(main_data);
  log_msg("\nDone...");
  return 0;
}
