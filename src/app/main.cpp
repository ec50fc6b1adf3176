// Entry: start the library, find the game's files and the player's, settle in the player's
// folder, make sure no other copy uses it, start the log, hand over.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/close_request.h"
#include "base/desktop.h"
#include "base/folder_lock.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "app/export_command.h"
#include "app/main_loop.h"
#include "app/usage.h"
#include "check/check_command.h"
#include "media/png.h"

namespace {

bool has_check_option(int argc, char **argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; i++)
    if (strcasecmp(argv[i], "-check") == 0) return true;
  return false;
}

// A check's command line it cannot take is refused before anything is started or written, as a
// command-line tool refuses one: the complaint, the usage line, exit code 2. --help and --version
// among a check's options answer as they do alone. -1: the command line is the check's to run.
int refuse_or_answer_check_options(int argc, char **argv) {
  const check_arguments args = read_check_arguments(argc, argv);
  if (!args.problem.empty()) {
    std::fprintf(stderr, "skyhop: %s\n%s", args.problem.c_str(), check_usage_line("skyhop -check").c_str());
    return 2;
  }
  if (!args.help && !args.version) return -1;
  char program[] = "skyhop", help[] = "--help", version[] = "--version";
  char *asked[] = {program, args.help ? help : version, nullptr};
  answer_usage_option(2, asked, stdout);
  return std::ferror(stdout) ? 1 : 0;
}

void log_folders(const game_folders &f) {
  switch (f.place) {
    case player_place::game_folder:
      log_msg("Player files are kept in the game folder:\n   %s", f.player.c_str());
      break;
    case player_place::skyhop_home:
      log_msg("Player files are kept in SKYHOP_HOME:\n   %s", f.player.c_str());
      break;
    case player_place::user_folder:
      log_msg("Player files are kept in the user's folder (the game folder cannot be written):\n   %s",
              f.player.c_str());
      break;
    case player_place::nowhere:
      log_msg("Player files cannot be kept: %s", f.unwritable.c_str());
      break;
  }
  log_msg("Game files are read from:\n   %s", f.game.c_str());
}

int export_from_command_line(int argc, char **argv) {
  log_quiet = true;
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  // Character sheets may be PNG pictures.
  register_png();
  remember_start_folder();
  const game_folders folders = choose_game_folders(folder_sources_of_process(), false);
  use_game_folders(folders);
  // The player's own characters are read from the player folder, as the game reads them.
  const std::string work = folder_writable(folders.player) ? folders.player : folders.game;
  if (!work.empty() && chdir(work.c_str()) != 0) return 1;
  return run_export_command(argc, argv);
}

}  // namespace

int main(int argc, char **argv) {
  // A full disk or a closed pipe behind the answer is a failure, as in every command-line tool.
  if (answer_usage_option(argc, argv, stdout)) return std::ferror(stdout) ? 1 : 0;
  // A video export needs no display, no sound card and no log either; it reads the game's files
  // and writes only the video.
  if (has_export_option(argc, argv)) return export_from_command_line(argc, argv);
  // The replay check must run on servers without any display, so it never asks for one.
  const bool check = has_check_option(argc, argv);
  if (check) {
    if (const int code = refuse_or_answer_check_options(argc, argv); code >= 0) return code;
  }
  // The library's X driver makes the window as it starts, with the class name and icon set now.
  if (!check) prepare_game_window();
  // allegro_init() checks the library against the headers we were built with.
  int started = check ? install_allegro(SYSTEM_NONE, &errno, atexit) : allegro_init();
  // Without a display server the library still runs with its no-display driver, so start-up can
  // say what went wrong (bad options, no graphics mode) instead of ending without a word.
  if (started != 0 && !check) started = install_allegro(SYSTEM_NONE, &errno, atexit);
  if (started != 0) return 1;
  // A check reads no picture, so it never opens the PNG library.
  const bool png = check || register_png();

  // Names on the command line are the caller's, so the folder it was started in is kept first.
  remember_start_folder();
  // The check makes no folder: it writes no player file but the log of a folder already in use.
  const game_folders folders = choose_game_folders(folder_sources_of_process(), !check);
  use_game_folders(folders);
  const std::string work = folder_writable(folders.player) ? folders.player : folders.game;
  if (!work.empty() && chdir(work.c_str()) != 0) return 1;

  bool own_log = folders.place != player_place::nowhere && work == folders.player;
  lock_result lock = lock_result::taken;
  if (check) {
    // A check beside a running game leaves that game's log alone.
    own_log = own_log && !player_folder_locked("");
  } else if (own_log && (lock = lock_player_folder("")) == lock_result::held) {
    const std::string message = "Skyhop is already running with the player files in\n" + folders.player +
                                "\nOnly one game at a time can use them.";
    text_mode_message(message.c_str());
    return 1;
  }

  if (own_log) log_start();
  // The game still runs, but a second copy on the same files would not be kept off them.
  if (lock == lock_result::unavailable)
    log_msg("*** the lock of the player files (%s) cannot be taken: this game runs without it", LOCK_FILE);
  if (check) check_mode = 1;
  if (!check && folders.place == player_place::nowhere) text_mode_message(nowhere_message(folders).c_str());

  // From here the close button and the desktop's signals end the game through its own shutdown,
  // which saves; until now the library's handlers, installed by its start, end it at once, with
  // nothing to save yet and no blocking message box left without an answer. The replay check
  // saves nothing, so a signal ends it the ordinary way.
  if (!check) install_close_handlers();
  log_folders(folders);
  if (!png) log_msg("*** PNG support is not available (%s could not be opened)", SKYHOP_LOADPNG_LIBRARY);
  log_msg("Game started with the following commands:");
  for (int i = 0; i < argc; i++) log_msg("   %s", argv[i]);
  char cwd[1024];
  log_msg("Working directory is:\n   %s", getcwd(cwd, sizeof cwd) ? cwd : work.c_str());

  return run_game(argc, argv);
}
END_OF_MAIN()
