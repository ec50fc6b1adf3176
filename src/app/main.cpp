// Entry: start the library, settle in the game's own folder, start the log, hand over.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/close_request.h"
#include "base/desktop.h"
#include "base/log.h"
#include "base/platform.h"
#include "app/startup.h"
#include "app/usage.h"
#include "media/png.h"

namespace {

bool has_check_option(int argc, char **argv) {
  for (int i = 0; i < argc; i++)
    if (strcasecmp(argv[i], "-check") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // A full disk or a closed pipe behind the answer is a failure, as in every command-line tool.
  if (answer_usage_option(argc, argv, stdout)) return std::ferror(stdout) ? 1 : 0;
  // The replay check must run on servers without any display, so it never asks for one.
  const bool check = has_check_option(argc, argv);
  // The library's X driver makes the window as it starts, with the class name and icon set now.
  if (!check) prepare_game_window();
  // allegro_init() checks the library against the headers we were built with.
  int started = check ? install_allegro(SYSTEM_NONE, &errno, atexit) : allegro_init();
  // Without a display server the library still runs with its no-display driver, so start-up can
  // say what went wrong (bad options, no graphics mode) instead of ending without a word.
  if (started != 0 && !check) started = install_allegro(SYSTEM_NONE, &errno, atexit);
  if (started != 0) return 1;
  // The close button and the desktop's signals end the game through its own shutdown, which
  // saves; the library's handlers, installed by its start, would end it at once. The replay check
  // saves nothing, so a signal ends it the ordinary way.
  if (!check) install_close_handlers();
  // A check reads no picture, so it never opens the PNG library.
  const bool png = check || register_png();

  // Names on the command line are the caller's, so the folder it was started in is kept first.
  remember_start_folder();
  const std::string folder = game_data_folder();
  if (!folder.empty() && chdir(folder.c_str()) != 0) return 1;

  log_start();
  if (check) check_mode = 1;

  if (!png) log_msg("*** PNG support is not available (%s could not be opened)", SKYHOP_LOADPNG_LIBRARY);
  log_msg("Game started with the following commands:");
  for (int i = 0; i < argc; i++) log_msg("   %s", argv[i]);
  char cwd[1024];
  log_msg("Working directory is:\n   %s", getcwd(cwd, sizeof cwd) ? cwd : folder.c_str());

  return run_game(argc, argv);
}
END_OF_MAIN()
