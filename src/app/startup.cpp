// Start-up and shutdown: the order in which the game library and every part of the game come up
// and go down again, the loading screen, and what a failure at each step tells the player.
#include "app/startup.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/shell.h"
#include "base/close_request.h"
#include "base/config.h"
#include "base/data_password.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/input.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/screen_fades.h"
#include "base/timing.h"
#include "base/version.h"
#include "build_config.h"
#include "media/character.h"
#include "media/data_index.h"
#include "media/sound.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "profile/rank.h"

game_shell shell;
int loader_bar_steps = 0;

namespace {

constexpr int BAR_LEFT = 108, BAR_RIGHT = 532, BAR_TOP = 400, BAR_BOTTOM = 410;
constexpr int BAR_CENTRE = 320, BAR_HALF_MAX = 212, BAR_GROWTH = 4;
constexpr int HOLD_TICKS = 149;       // the hold ends once ticks is above this
constexpr int HOLD_STEP_TICKS = 10;   // one bar step every 10 ticks...
constexpr int HOLD_LAST_STEP = 140;   // ...up to here

int main_objects_loaded = 0;

// Every 16th object of the main datafile, the first included.
void on_main_object(DATAFILE *) {
  if (main_objects_loaded % 16 == 0) loader_bar_step();
  main_objects_loaded++;
}

void failure(const char *log_line, const char *message) {
  log_msg("%s", log_line);
  text_mode_message(message);
}

// A close requested while loading: the rest of the loading is skipped, and nothing has changed
// that the shutdown would need to save.
bool cut_short() {
  if (!close_requested()) return false;
  log_msg("Closed on request during start-up");
  shell.start_cut_short = true;
  return true;
}

int real_ticks() { return ticks.load(); }
bool real_key_pressed() { return keypressed() != 0; }
void real_rest() { await_tick(); }

// Steps 25-28: the profile folder, the list, the last profile or "guest".
bool start_profile() {
  if (!profile_startup(shell.game_controls, loader_bar_step)) return false;
  return current_profile != nullptr;
}

// Step 29: the characters, and the one the profile plays with.
bool start_characters() {
  log_msg("Szukam dostepnych postaci    ");
  loader_bar_step();
  const bool found = scan_characters();
  bool usable = false;
  for (int i = 0; found && i < character_count; i++) usable = usable || characters[i].usable;
  if (!usable) {
    failure(" *** no characters available",
            "No characters available.\nPlease reinstall game or add custom characters.\nRefer to readme.txt.");
    return false;
  }
  const int chosen = find_character(current_profile->character_name);
  character_selected = chosen >= 0 ? chosen : 0;
  return true;
}

}  // namespace

void draw_loader_bar(BITMAP *bitmap, int n, const char *line) {
  const int w = std::min(BAR_GROWTH * n, BAR_HALF_MAX);
  rect(bitmap, BAR_LEFT, BAR_TOP, BAR_RIGHT, BAR_BOTTOM, makecol(150, 150, 150));
  rectfill(bitmap, BAR_CENTRE - w, BAR_TOP, BAR_CENTRE + w, BAR_BOTTOM, makecol(100, 100, 100));
  rectfill(bitmap, 0, 420, 639, 430, makecol(255, 255, 255));
  textout_centre_ex(bitmap, font, line, 320, 420, makecol(150, 150, 150), makecol(255, 255, 255));
}

void loader_bar_step() {
  BITMAP *shown = shown_picture();
  if (check_mode || !shown) return;
  draw_loader_bar(shown, loader_bar_steps, last_log_line);
  show_picture(shown);
  loader_bar_steps++;
}

int hold_loading_screen(const loading_hold_clock &clock) {
  int drawn = 0;
  int next_mark = HOLD_STEP_TICKS;
  while (!clock.key_pressed() && clock.now() <= HOLD_TICKS && !close_requested()) {
    // A late timer may pass a mark between two looks; each mark still draws its step.
    for (const int now = clock.now(); next_mark <= now && next_mark <= HOLD_LAST_STEP; next_mark += HOLD_STEP_TICKS) {
      loader_bar_step();
      drawn++;
    }
    clock.rest();
  }
  return drawn;
}

namespace {

// The replay check's whole start, and the first part of the game's: the window title, the menus'
// tables, the command line, the high-score tables, the controls and skyhop.cfg.
bool start_command_line_and_config(int argc, char **argv) {
  log_msg("\nINIT GAME");
  packfile_password(nullptr);
  char title[32];
  std::snprintf(title, sizeof title, "Skyhop v%s", APP_VERSION);
  set_window_title(title);

  if (!shell.menus) shell.menus = std::make_unique<menu_tree>();
  menu_tree_init(*shell.menus, current_config, shell.game_controls);
  character_selected = 0;

  command_line cl = read_command_line(argc, argv, profile_file_loads);
  if (!cl.ok) {
    shell.error_reported = cl.error_reported ? 1 : 0;
    return false;
  }
  shell.current_replay = std::move(cl.loaded);
  shell.check = std::move(cl.check);

  if (!hiscore_tables_create(hiscore_tables)) return false;

  log_msg("Initiating controls");
  controls_reset(shell.game_controls);

  log_msg("wczyty. config file");
  config_file_load();

  if (cl.mode == launch_mode::profile) {
    log_msg("Ustaw. ostat profilu");
    std::memset(current_config.last_profile, 0, sizeof current_config.last_profile);
    std::snprintf(current_config.last_profile, sizeof current_config.last_profile, "%s",
                  cl.profile_name.c_str());
  }
  return true;
}

// Never in the replay check: the window, the loader's logo, timers, keyboard, sound,
// joystick, the picture buffer and the main datafile.
bool start_window_and_data() {
  current_config.times_started++;
  log_msg("Game started %d times", current_config.times_started);

  if (!set_display(current_config.fullscreen)) return false;
  log_msg("Graphics mode set. (screen = %d)", screen ? 1 : 0);
  // The loading screen is drawn in the shown picture, so a large window shows it enlarged too.
  if (BITMAP *shown = shown_picture()) {
    textout_centre_ex(shown, font, "prosze czek", 320, 220, makecol(180, 180, 180), -1);
    show_picture(shown);
  }

  set_color_conversion(COLORCONV_NONE);
  packfile_password(SKYHOP_LOADER_PASSWORD_TEXT);
  DATAFILE *loader = load_datafile(game_file(LOADING_DATAFILE).c_str());
  log_msg("Laduje loadera");
  if (!loader) {
    packfile_password(nullptr);
    failure(" *** failed", "Failed to load loader datafile.");
    return false;
  }
  packfile_password(nullptr);
  log_msg("Putting BMR Logo on screen");
  set_palette(static_cast<RGB *>(loader[LOAD_PALETTE].dat));
  if (BITMAP *shown = shown_picture()) {
    clear_to_color(shown, makecol(255, 255, 255));
    BITMAP *logo = static_cast<BITMAP *>(loader[LOAD_LOGO].dat);
    draw_sprite(shown, logo, 320 - logo->w / 2, 200 - logo->h / 2);
    show_picture(shown);
  }
  unload_datafile(loader);

  set_focus_modes(current_config.fullscreen);

  std::srand(unsigned(std::time(nullptr)));

  log_msg("Installing timers");
  loader_bar_step();
  if (!install_timers()) {
    log_msg(" *** the timers cannot be installed");
    return false;
  }
  ticks = 0;
  watch_library_dialogs();

  log_msg("Inicjaliza klawiaty");
  loader_bar_step();
  if (install_keyboard() != 0) {
    log_msg(" *** the keyboard cannot be installed");
    return false;
  }

  log_msg("Instaluj dzwieki");
  loader_bar_step();
  // Without a sound card the game runs silent; nothing to tell the player.
  shell.sound_installed = install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0;

  log_msg("Instaluje  joystick/gamepad");
  loader_bar_step();
  load_joy_map(shell.game_controls);

  log_msg("Reserving memory");
  loader_bar_step();
  back_buffer = create_bitmap(640, 480);
  if (!back_buffer) {
    failure(" *** failed", "Failed reserve memory screen buffers.");
    return false;
  }

  const char *password = data_password();
  log_msg("Lad. danych ");
  set_color_conversion(COLORCONV_TOTAL);
  loader_bar_step();
  packfile_password(password);
  main_objects_loaded = 0;
  shell.main_datafile = load_datafile_callback(game_file(MAIN_DATAFILE).c_str(), on_main_object);
  if (!shell.main_datafile) {
    packfile_password(nullptr);
    failure(" *** failed", "Blad ladowania datafile.");
    return false;
  }
  return true;
}

// Both starts end their common part here.
void start_player() {
  packfile_password(nullptr);
  log_msg("Inicjaliz. gracza");
  loader_bar_step();
}

// The rest of the game's start: the palette, the profile and the characters, the sounds, the menus' values,
// and the loading screen held until its time is up or a key is pressed.
bool start_profile_and_menus() {
  RGB *palette = static_cast<RGB *>(shell.main_datafile[DAT_GAME_PALETTE].dat);
  palette[0].r = palette[0].g = palette[0].b = 0;

  if (cut_short() || !start_profile()) return false;
  if (cut_short() || !start_characters()) return false;
  if (cut_short()) return false;

  set_palette(palette);

  load_effects(loader_bar_step);
  if (cut_short()) return false;

  log_msg("Setting menu values");
  menu_values_from_config(*shell.menus, current_config, *current_profile, character_selected, character_max_index);

  log_msg("Cleaning up");
  loader_bar_step();
  log_msg(" Witamy w Skyhop ");
  loader_bar_step();

  hold_loading_screen({real_ticks, real_key_pressed, real_rest});

  shell.effect_random_state = std::rand() % 2367;

  fade_out_screen(16);
  vsync();
  clear_keybuf();
  return true;
}

}  // namespace

bool init_game(int argc, char **argv) {
  shell.init_ok = 0;
  shell.start_cut_short = false;
  if (check_mode) {
    if (!start_command_line_and_config(argc, argv)) return false;
    start_player();
  } else {
    if (!start_command_line_and_config(argc, argv) || !start_window_and_data()) return false;
    start_player();
    if (!start_profile_and_menus()) return false;
  }
  shell.init_ok = 1;
  return true;
}

void save_player_files() {
  if (shell.init_ok) {
    log_msg("Saving config");
    config_file_write();  // logs its own failure
    if (current_profile) {
      log_msg("Saving profile '%s'", current_profile->name);
      store_options_into_profile(*current_profile);
      if (profile_save(*current_profile, shell.game_controls) != 0) log_msg("    *** failed");
    }
  }
  shell.init_ok = 0;
}

void uninit_game() {
  log_msg("\nUNINIT");
  save_player_files();

  log_msg("Freeing sound memory");
  release_effects();

  log_msg("Freeing custom character memory");
  release_characters();

  log_msg("Unloading datafile");
  if (shell.main_datafile) unload_datafile(shell.main_datafile);
  shell.main_datafile = nullptr;

  log_msg("Free buffer memory");
  if (back_buffer) destroy_bitmap(back_buffer);
  back_buffer = nullptr;

  log_msg("Free highscore tables");
  hiscore_tables_free(hiscore_tables);

  log_msg("Free player");
  shell.current_replay.reset();

  if (!shell.library_down) {
    release_display_pictures();
    if (screen) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    log_msg("Exiting Allegro");
    allegro_exit();
    shell.library_down = true;
  }
}
