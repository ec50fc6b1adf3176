// The continuation of the entry: start-up, a replay named on the command line, the main menu
// until the player quits, and the shutdown.
#include "app/startup.h"

#include <allegro.h>

#include <cstdio>
#include <string>

#include "app/shell.h"
#include "base/config.h"
#include "base/display.h"
#include "base/log.h"
#include "base/platform.h"
#include "base/screen_fades.h"
#include "media/sound.h"
#include "play/check_run.h"

namespace {

volatile int close_requested = 0;
void on_close_button() { close_requested = 1; }
END_OF_FUNCTION(on_close_button)

// The volumes every sound follows are the settings' volumes.
void follow_volume_settings() {
  sound_state.music_volume = current_config.music_volume;
  sound_state.sound_volume = current_config.sound_volume;
}

// A replay from the command line or the browser. The check run ends here: the report is its only
// output, and the shutdown, which would save files, does not run.
bool watch_replay(const std::string &name) {
  log_msg("Running replay.");
  if (check_mode) {
    const std::string report = check_replay(*shell.current_replay, shell.report);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    allegro_exit();
    shell.library_down = true;
    return false;
  }
  (void)name;
  return true;
}

}  // namespace

int run_game(int argc, char **argv) {
  if (!init_game(argc, argv)) {
    if (!shell.error_reported) {
      log_msg("* Failed to initialize the game *");
      text_mode_message("Failed to initialize the game.");
    }
    log_msg("Cleaning up Allegro");
    uninit_game();
    log_msg("Done...");
    return 1;
  }
  follow_volume_settings();

  if (shell.current_replay && !watch_replay(shell.replay_name)) return 0;

  set_close_button_callback(on_close_button);
  log_msg("\nMOJE MENU LOOP");
  clear_keybuf();
  clear_to_color(back_buffer, makecol(0, 0, 0));
  textout_centre_ex(back_buffer, font, "Esc", 320, 420, makecol(150, 150, 150), -1);
  fade_in_screen(back_buffer, 16);
  while (!close_requested && !key[KEY_ESC]) rest(10);

  fade_out_screen(16);
  uninit_game();
  log_msg("\nDone...");
  return 0;
}
