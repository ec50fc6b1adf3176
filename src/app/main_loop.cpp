// The continuation of the entry: start-up, a replay named on the command line, the main menu
// until the player quits, and the shutdown.
#include "app/main_loop.h"

#include <allegro.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "app/lost_display.h"
#include "app/shell.h"
#include "app/startup.h"
#include "base/close_request.h"
#include "base/config.h"
#include "base/display.h"
#include "base/fixed_text.h"
#include "base/frame_driver.h"
#include "base/input.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/safe_file.h"
#include "base/screen_fades.h"
#include "check/check_command.h"
#include "media/data_index.h"
#include "media/sound.h"
#include "online/online_boards.h"
#include "online/online_game.h"
#include "play/after_game.h"
#include "play/daily.h"
#include "play/game_over_screen.h"
#include "play/game_setup.h"
#include "play/ghost.h"
#include "play/play_loop.h"
#include "play/replay_save.h"
#include "profile/hiscore.h"
#include "profile/profile.h"
#include "replays/replay_browser.h"
#include "replays/replay_export.h"
#include "ui/first_run.h"
#include "ui/hiscore_screen.h"
#include "ui/info_screens.h"
#include "ui/popup.h"
#include "ui/profile_chooser.h"
#include "ui/profile_view.h"
#include "ui/scroller.h"
#include "ui/text_entry.h"

namespace {

constexpr int FADE_STEP = 16;

// The volumes every sound follows are the settings' volumes.
void follow_volume_settings() {
  sound_state.music_volume = current_config.music_volume;
  sound_state.sound_volume = current_config.sound_volume;
}

title_sources title_src() {
  title_sources src;
  src.data = shell.main_datafile;
  src.cfg = &current_config;
  src.prof = current_profile.get();
  src.tree = shell.menus.get();
  src.style = &shell.style;
  src.player = &shell.game_controls;
  src.effect_state = &shell.effect_random_state;
  return src;
}

void draw_main_menu() {
  draw_title_screen(shell.title, title_src(), back_buffer);
  draw_menu(back_buffer, shell.menus->main.data(), shell.style, MAIN_MENU_X, MAIN_MENU_Y, 0);
}

profile_screen_env profile_env() {
  profile_screen_env env;
  env.data = shell.main_datafile;
  env.player = &shell.game_controls;
  env.menu = &shell.style.menu_controls;
  env.tell = [](const char *title, const char *text) {
    popup(shell.main_datafile, shell.game_controls, shell.style.menu_controls, title, text, false, true);
  };
  return env;
}

// The profile's options and keys as last saved or loaded, so leaving an options menu saves the
// profile only when the player changed something there.
std::vector<uint8_t> kept_options;

void remember_profile_options() {
  if (current_profile) kept_options = profile_snapshot(*current_profile, shell.game_controls);
}

bool is_options_menu(const menu_item *m) {
  const menu_tree &t = *shell.menus;
  return m == t.options.data() || m == t.graphics.data() || m == t.sound.data() || m == t.controls_menu.data() ||
         m == t.online.data();
}

// The menu's "Online" as online.cfg holds it.
void show_online_option() { shell.menus->values.online.index = game_online().config().enabled ? 0 : 1; }

// "Online: TAK/NIE" changed: kept in online.cfg at once. The first time it is turned on, the
// player is told exactly what will leave the machine.
void online_option_left(menu_session &s) {
  online_config c = game_online().config();
  const bool on = shell.menus->values.online.index == 0;
  if (on == c.enabled) return;
  c.enabled = on;
  if (on && !c.told) {
    c.told = true;
    s.popup = popup_open("ONLINE WYSYLA NA SERWER", "tylko nazwe profilu i powtorki jego gier", false, true);
    s.popup_open = true;
  }
  if (!save_online_config(c)) log_msg("Failed to save %s", ONLINE_CONFIG_FILE);
  game_online().configure(c);
  log_msg("Online: %s", on ? "TAK" : "NIE");
  if (on) online_start(replays_dir);
}

// "Adres Serwera": the address typed over the menu; an address the game could not use is refused.
void type_server_address() {
  online_config c = game_online().config();
  bitmap_owner under = copy_picture(back_buffer, DIM_LEVEL);
  text_entry_state e = text_entry_open(c.address.c_str(), 600, int(ONLINE_ADDRESS_MAX) + 2, font, 20, 240,
                                       makecol(255, 255, 255), makecol(0, 0, 0));
  e.alphabet = ONLINE_ADDRESS_ALPHABET;
  int result = TEXT_ENTRY_GOES_ON;
  run_screen(
      input_sources{&shell.game_controls, 1, &shell.style.menu_controls},
      [&](const screen_input &in) {
        result = text_entry_step(e, in);
        return result == TEXT_ENTRY_GOES_ON ? screen_next::go_on : screen_next::done;
      },
      [&](BITMAP *b) {
        if (under) blit(under.get(), b, 0, 0, 0, 0, 640, 480);
        textout_ex(b, font, "ADRES SERWERA (http:// lub https://), ENTER - ZAPISZ, ESC - WSTECZ", 20, 220,
                   makecol(255, 210, 80), -1);
        draw_text_entry(e, b);
      });
  if (result != TEXT_ENTRY_ENTER || close_requested()) return;
  if (!e.text.empty() && !valid_server_address(e.text)) {
    popup(shell.main_datafile, shell.game_controls, shell.style.menu_controls, "Zly adres serwera",
          "np. https://skyhop.example.org", false, true);
    return;
  }
  c.address = e.text;
  if (!save_online_config(c)) log_msg("Failed to save %s", ONLINE_CONFIG_FILE);
  game_online().configure(c);
  if (c.enabled) online_start(replays_dir);
}

// The ghost option as its file holds it, once read.
bool ghost_option_kept = true;
bool ghost_option_loaded = false;

bool ghost_shown() { return shell.menus->values.ghost.index == 0; }

void load_ghost_option() {
  ghost_option_kept = read_ghost_option(GHOST_OPTION_FILE);
  shell.menus->values.ghost.index = ghost_option_kept ? 0 : 1;
  ghost_option_loaded = true;
  log_msg("Ghost of the daily climb (%s): %s", GHOST_OPTION_FILE, ghost_option_kept ? "TAK" : "NIE");
}

// The ghost option belongs to the folder, not to the profile, and lives outside skyhop.cfg: kept
// when an options menu is left, and by every way out of the game, which may leave from inside one.
void keep_ghost_option() {
  if (!ghost_option_loaded || ghost_shown() == ghost_option_kept) return;
  if (write_ghost_option(GHOST_OPTION_FILE, ghost_shown()))
    ghost_option_kept = ghost_shown();
  else
    log_msg("Failed to save %s", GHOST_OPTION_FILE);
}

// Leaving "Opcje" or one of its menus with a change keeps it at once; a failed save is told.
void options_left(const menu_item *left, menu_session &s) {
  if (!is_options_menu(left)) return;
  online_option_left(s);
  keep_ghost_option();
  if (!current_profile) return;
  store_options_into_profile(*current_profile);
  if (profile_snapshot(*current_profile, shell.game_controls) == kept_options) return;
  log_msg("Saving profile '%s'", current_profile->name);
  if (profile_save(*current_profile, shell.game_controls) == 0) {
    remember_profile_options();
    return;
  }
  s.popup = popup_open("Ooops!", "Failed to save profile.", false, true);
  s.popup_open = true;
}

void watch_current_replay();

// What a game is played with: the shell's objects, handed to the play loop.
play_context game_context() {
  play_context ctx;
  ctx.data = shell.main_datafile;
  ctx.chr = &shell.game_character;
  ctx.game_controls = &shell.game_controls;
  ctx.rec = shell.current_replay.get();
  ctx.prof = current_profile.get();
  ctx.replays_dir = replays_dir;
  ctx.stars = current_config.stars;
  ctx.notify = [](const char *title, const char *text) {
    popup(shell.main_datafile, shell.game_controls, shell.style.menu_controls, title, text, false, true);
  };
  ctx.save_config_file = [] { return config_file_write(); };
  return ctx;
}

game_setup_inputs setup_inputs(bool custom, int32_t chosen_seed = -1) {
  game_setup_inputs in;
  in.chosen_seed = chosen_seed;
  in.current_replay = &shell.current_replay;
  in.custom_game = custom;
  in.prof = current_profile.get();
  in.game_controls = &shell.game_controls;
  in.chr = &shell.game_character;
  in.now_seconds = int64_t(std::time(nullptr));
  return in;
}

// A shown replay: the start floor is 0 while it plays (it only changes the shaft's look) and is
// put back afterwards.
void show_current_replay() {
  const int32_t remembered = current_profile->start_floor;
  current_profile->start_floor = 0;
  play_session s(play_mode::viewing);
  if (new_game(s, setup_inputs(false))) {
    play_game(s, game_context());
    log_msg(" freeing custom data");
  }
  release_game_character(shell.game_character);
  current_profile->start_floor = remembered;
  shell.menus->values.start_floor.floor = remembered;
}

void watch_current_replay() {
  log_msg("Running replay.");
  show_current_replay();
}

// The after-game menu's "Powtorka": the last game as its file holds it, then back to the menu.
void watch_last_game() {
  fade_out_screen(FADE_STEP);
  shell.current_replay.reset(load_replay(replays_dir + LAST_GAME_FILE));
  if (!shell.current_replay) return;
  show_current_replay();
}

// The after-game menu once over the game-over picture; its context is made anew for each opening,
// as "Powtorka" replaces the current replay with the last game's file.
after_game_choice open_after_game_menu(BITMAP *game_over_picture, const std::shared_ptr<message_band> &band) {
  after_game_context a;
  a.game_over_picture = game_over_picture;
  a.data = shell.main_datafile;
  a.menu = shell.menus->after_game.data();
  a.style = &shell.style;
  a.player = &shell.game_controls;
  a.save.data = shell.main_datafile;
  a.save.replays_dir = replays_dir;
  a.save.temp_checksum = temp_replay_checksum;
  a.save.profile_name = current_profile->name;
  a.save.guest = profile_is_guest(current_profile->name);
  a.save.last_game = shell.current_replay.get();
  a.current_replay = &shell.current_replay;
  if (band && !band->text.empty()) {
    a.draw_band = [band](BITMAP *b) { draw_message_band(b, 0, message_band_view(*band)); };
    a.step_band = [band] { message_band_step(message_band_view(*band)); };
  }
  a.view_profile = [] { profile_view(*current_profile, shell.main_datafile, shell.game_controls); };
  return after_game_menu(a);
}

// What follows a live game played to its end: the after-game menu, opened again after every
// "Powtorka", then the game-over sequence's last step. True: play again.
bool after_game(const std::shared_ptr<message_band> &band) {
  log_msg(" replay_menu launched");
  const bitmap_owner game_over_picture = copy_picture(back_buffer);
  after_game_choice choice;
  while ((choice = open_after_game_menu(game_over_picture.get(), band)) == after_game_choice::watch_last_game) {
    watch_last_game();
    // Closing: back to the main loop as "Wstecz" goes, never to another game.
    if (close_requested()) {
      log_msg("  after-game menu closed by a close request");
      choice = after_game_choice::back;
      break;
    }
  }
  leave_game_over();
  return choice == after_game_choice::play_again;
}

// The check run ends here: the reports are its only output, and the shutdown, which would save
// files, does not run. Returns the process's exit code.
int check_named_replays() {
  log_msg("Running replay.");
  // A reader that went away is a failed write to report, not a signal that ends the process
  // without a word.
  std::signal(SIGPIPE, SIG_IGN);
  const int code = run_check(shell.check, stdout, caller_path);
  allegro_exit();
  shell.library_down = true;
  return code;
}

// The online boards (today's and the score board) until the player leaves them.
void show_online_boards() {
  const std::string own = current_profile ? std::string(current_profile->name, strnlen(current_profile->name,
                                                                                      sizeof current_profile->name))
                                          : std::string();
  online_boards_screen b =
      online_boards_open(game_online(), online_day_text(int64_t(std::time(nullptr))), own);
  FONT *text = static_cast<FONT *>(shell.main_datafile[FONT_SCROLLER].dat);
  run_screen(
      input_sources{&shell.game_controls, 1, &shell.style.menu_controls},
      [&](const screen_input &in) {
        return online_boards_step(b, game_online(), in.keys) ? screen_next::done : screen_next::go_on;
      },
      [&](BITMAP *buffer) { draw_online_boards(b, buffer, text); });
  clear_keybuf();
}

// The browser's send key: the replay goes to the server, its answer is told in a popup.
void send_replay_online(const std::string &path) {
  if (!game_online().active()) {
    popup(shell.main_datafile, shell.game_controls, shell.style.menu_controls, "Online jest wylaczony",
          "Opcje > Online", false, true);
    return;
  }
  const online_ticket t = online_send_file(replays_dir, path);
  std::optional<upload_outcome> answer;
  bitmap_owner under = copy_picture(back_buffer, DIM_LEVEL);
  if (t != 0)
    run_screen(
        input_sources{&shell.game_controls, 1, &shell.style.menu_controls},
        [&](const screen_input &) {
          answer = online_upload_answer(t);
          return answer ? screen_next::done : screen_next::go_on;
        },
        [&](BITMAP *b) {
          if (under) blit(under.get(), b, 0, 0, 0, 0, 640, 480);
          textout_centre_ex(b, font, "ONLINE: WYSYLAM...", 320, 236, makecol(255, 255, 255), -1);
        });
  if (close_requested()) return;
  const std::string line = answer ? upload_message(*answer, false) : "ONLINE: NIE MOZNA WYSLAC TEGO PLIKU";
  popup(shell.main_datafile, shell.game_controls, shell.style.menu_controls, "Online", line.c_str(), false, true);
}

// With Online on, the day's best from the server joins the daily folder (under its player's name)
// before the local choice is made, so it is checked like any ghost there and raced when it wins.
void fetch_online_daily_ghost(const daily_climb &d) {
  if (!game_online().active()) return;
  const std::vector<uint8_t> bytes = online_fetch_ghost(online_day_text(d.day_seconds), 1000);
  if (bytes.empty()) return;
  replay_ptr r(replay_from_bytes(bytes.data(), bytes.size()));
  if (!r || r->seed != d.seed) {
    log_msg("  the server's ghost is not a replay of the day; not kept");
    return;
  }
  std::string name;
  for (const char c : std::string(r->name, strnlen(r->name, sizeof r->name)))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      name += c;
  if (name.empty()) name = "online";
  const std::string file = daily_file_name(name.c_str(), d.day_seconds);
  // The server's best may be the player's own run: the own file of the day is never replaced here.
  if (file == d.own_file) return;
  std::error_code ignored;
  std::filesystem::create_directories(d.folder, ignored);
  if (!replace_file((d.folder + file).c_str(), bytes.data(), bytes.size()))
    log_msg("  the server's ghost could not be kept in %s", d.folder.c_str());
  else
    log_msg("  the server's ghost kept as %s%s", d.folder.c_str(), file.c_str());
}

enum class game_kind { classic, custom, daily };

// A daily climb's ghost: the day's best replay in the folder, when there is one and the option
// shows it. The choice is made anew before every climb, as the last one may have set a new best.
std::unique_ptr<ghost> daily_ghost(daily_climb &d) {
  fetch_online_daily_ghost(d);
  log_msg("  looking for the day's ghost in %s (seed %d)", d.folder.c_str(), int(d.seed));
  daily_choice c = choose_daily_ghost(d.folder, d.seed);
  d.had_ghost = c.ghost != nullptr;
  d.ghost_score = c.score;
  d.ghost_name = c.ghost ? field_text(c.ghost->name) : "";
  d.ghost_raced = ghost_shown();
  if (!c.ghost || !ghost_shown()) return nullptr;
  return start_ghost(std::move(c.ghost));
}

// New games while the after-game menu asks to play again; "Od nowa" after a daily climb climbs
// the same day's shaft again, even past midnight.
void playing(game_kind kind) {
  fade_out_screen(FADE_STEP);
  menu_music_stop();
  // The after-game menu opens on the row last chosen; "Wyzwanie Dnia" is not the first row of
  // its menu, and the after-game menu must open on "Od nowa" as after every other game.
  shell.style.last_index = 0;
  const bool custom = kind == game_kind::custom;
  std::unique_ptr<daily_climb> daily;
  if (kind == game_kind::daily)
    daily = std::make_unique<daily_climb>(
        start_daily_climb(int64_t(std::time(nullptr)), replays_dir, current_profile->name));
  bool again = false;
  do {
    if (close_requested()) break;
    shell.current_replay.reset();
    std::unique_ptr<ghost> rival = daily ? daily_ghost(*daily) : nullptr;
    play_session s(play_mode::live);
    if (!new_game(s, setup_inputs(custom, daily ? daily->seed : -1))) {
      release_game_character(shell.game_character);
      fade_out_screen(FADE_STEP);
      break;
    }
    play_context ctx = game_context();
    ctx.daily = daily.get();
    ctx.race_ghost = rival.get();
    const play_outcome out = play_game(s, ctx);
    again = out.after_game_menu && after_game(out.band);
    log_msg(" freeing custom data");
    release_game_character(shell.game_character);
    fade_out_screen(FADE_STEP);
  } while (again);
  // After a daily climb the online boards show where the day stands.
  if (daily && game_online().active() && !close_requested()) show_online_boards();
  if (!close_requested()) menu_music_start();
}

// The replay browser, and the replay it returns watched. True when one was watched.
bool choosing_a_replay() {
  shell.current_replay.reset();
  log_msg("   opening %s", replays_dir.c_str());
  replay_browser_context b;
  b.data = shell.main_datafile;
  b.player = &shell.game_controls;
  b.menu = &shell.style.menu_controls;
  b.export_replay = [](const std::string &path) {
    export_sources src;
    src.data = shell.main_datafile;
    src.stars = current_config.stars;
    src.sound_volume = current_config.sound_volume;
    src.music_volume = current_config.music_volume;
    export_replay_on_screen(path, src, input_sources{&shell.game_controls, 1, &shell.style.menu_controls});
  };
  b.send_replay = send_replay_online;
  replay_ptr chosen = replay_browser(b, replays_dir, replay_browser_sort);
  if (!chosen) return false;
  shell.current_replay = std::move(chosen);
  fade_out_screen(FADE_STEP);
  menu_music_stop();
  watch_current_replay();
  fade_out_screen(FADE_STEP);
  if (current_config.music_volume != 0) menu_music_start();
  return true;
}

// A first start as the guest: the first-run dialog over the faded-in menu, then the chosen
// profile's settings.
bool first_run() {
  if (current_config.times_started != 1) return false;
  const std::string last = field_text(current_config.last_profile);
  if (!profile_is_guest(last.c_str())) return false;
  // A profile made where nothing can be written would be lost at once: the guest plays.
  if (!player_files_kept()) return false;
  draw_main_menu();
  fade_in_screen(back_buffer, FADE_STEP);
  first_run_dialog(current_profile, current_config, profile_list, profile_env(), [] { config_file_write(); });
  if (current_profile) apply_profile_options(*current_profile);
  // The new profile's name and the first start are kept at once: a game ended before its first
  // quit would otherwise ask again, and refuse the name it had just made.
  config_file_write();
  return true;
}

// Part of the title screen's options change a profile; the menu follows a newly loaded one.
void follow_profile(const profile &p) {
  const int chosen = find_character(p.character_name);
  if (chosen >= 0) character_selected = chosen;
  if (shell.menus) menu_values_from_profile(*shell.menus, p, character_selected);
}

void prepare_main_menu() {
  log_msg("Initiating scroller");
  title_screen_init(shell.title, static_cast<FONT *>(shell.main_datafile[FONT_SCROLLER].dat));
  shell.style.font = static_cast<FONT *>(shell.main_datafile[FONT_MENU].dat);
  shell.style.line_height = text_height(shell.style.font);  // the menu is drawn before it is entered
  shell.style.cursor = static_cast<BITMAP *>(shell.main_datafile[IMG_MENU_CURSOR].dat);
  shell.style.last_index = 0;
  shell.style.data = shell.main_datafile;
  log_msg("Initiating menu controls");
  controls_reset(shell.style.menu_controls);
  shell.style.menu_controls.use_joystick = joystick_present ? 1 : 0;
  log_msg("Resetting menu");
  menu_select(shell.menus->main.data(), 0);
}

// The main menu until the player quits.
void main_menu_loop() {
  bool fade_next = !first_run();
  // Runs that could not be sent last time go now, on the worker thread.
  online_start(replays_dir);
  show_online_option();
  bool first_pass = true;
  for (;;) {
    // Closing, wherever the request came: out as "Wyjdz" goes, without the credits.
    if (close_requested()) {
      log_msg("\nClosing on request (the window's close button or a signal)");
      keep_ghost_option();
      menu_music_stop();
      return;
    }
    if (first_pass) follow_volume_settings();
    first_pass = false;
    draw_main_menu();
    if (fade_next)
      fade_in_screen(back_buffer, FADE_STEP);
    else
      present(back_buffer);
    fade_next = false;

    remember_profile_options();
    menu_hooks hooks;
    hooks.view_profile = [] { profile_view(*current_profile, shell.main_datafile, shell.game_controls); };
    hooks.change_profile = [] {
      change_profile(current_profile, current_config, profile_list, profile_env(), [] { config_file_write(); });
      remember_profile_options();
      online_start(replays_dir);
    };
    hooks.left_menu = options_left;
    hooks.online_address = type_server_address;
    // The sources are read anew every tick: changing the profile inside the menu replaces it.
    menu_background title;
    title.step = [](const screen_input &in) { title_screen_step(shell.title, title_src(), in); };
    title.draw = [](BITMAP *buffer) { draw_title_screen(shell.title, title_src(), buffer); };
    const int code = handle_menu(shell.menus->main.data(), shell.style, shell.game_controls, title, MAIN_MENU_X,
                                 MAIN_MENU_Y, 0, hooks);
    switch (code) {
      case CMD_PLAY_CLASSIC:
      case CMD_PLAY_CUSTOM:
      case CMD_PLAY_DAILY:
        log_msg(code == CMD_PLAY_DAILY ? " daily climb selected" : " new game selected");
        playing(code == CMD_PLAY_CUSTOM  ? game_kind::custom
                : code == CMD_PLAY_DAILY ? game_kind::daily
                                         : game_kind::classic);
        shell.style.last_index = 0;
        fade_next = true;
        break;
      case CMD_HISCORES:
        log_msg(" high scores selected");
        if (show_hiscores(hiscore_tables, HISCORE_HEADINGS, shell.main_datafile, shell.game_controls))
          show_online_boards();
        shell.style.last_index = 3;
        break;
      case CMD_INSTRUCTIONS:
        log_msg(" instructions selected");
        fade_out_screen(FADE_STEP);
        show_instructions(shell.main_datafile, shell.game_controls);
        shell.style.last_index = 1;
        fade_next = true;
        break;
      case CMD_REPLAYS:
        log_msg(" load replay selected");
        fade_next = choosing_a_replay();
        shell.style.last_index = 4;
        break;
      case CMD_EXIT:
        fade_out_screen(FADE_STEP);
        log_msg("\nShowing credits");
        show_credits(shell.main_datafile, current_config.music_volume);
        menu_music_stop();
        return;
      default:
        break;
    }
    rest(0);
  }
}

// What every way out of the game keeps, the display's loss included.
void keep_player_files() {
  keep_ghost_option();
  save_player_files();
}

}  // namespace

int run_game(int argc, char **argv) {
  profile_options_hook = follow_profile;
  if (!check_mode) install_lost_display_handler(keep_player_files);
  if (!init_game(argc, argv)) {
    end_if_display_lost();
    if (shell.start_cut_short) {
      uninit_game();
      log_msg("\nDone...");
      return 0;
    }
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

  if (check_mode) return check_named_replays();
  load_ghost_option();
  prepare_main_menu();
  if (shell.current_replay) watch_current_replay();

  menu_music_start();
  log_msg("\nMOJE MENU LOOP");
  if (keyboard_driver) clear_keybuf();
  main_menu_loop();
  end_if_display_lost();
  uninit_game();
  log_msg("\nDone...");
  return 0;
}
