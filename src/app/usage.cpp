/*
 * Answers the two informational options before anything else starts. answer_usage_option looks
 * only at the first argument and writes either the fixed usage text or the version line to the
 * stream it is given.
 */
#include "app/usage.h"

#include <cstring>

#include "base/version.h"

namespace {

constexpr const char *USAGE =
    "Usage: skyhop [FILE]\n"
    "       skyhop -check [-tiny] [-jumps] [-kombos] [-keys] [-sd] [-all] [--] REPLAY\n"
    "       skyhop -export [-scale 2] [--] REPLAY OUT.webm\n"
    "       skyhop --help | --version\n"
    "\n"
    "Skyhop: run, jump and bounce up an endless shaft of floors.\n"
    "\n"
    "  FILE        a replay (.skr) to watch before the main menu, or a profile\n"
    "              file (NAME.skp) to start with the profile NAME\n"
    "  -check      play REPLAY through headless and print the XML report; exit\n"
    "              status 0 with a report, 1 when the file cannot be checked\n"
    "  -tiny       report only <result>match</result> or mismatch\n"
    "  -jumps      add every run of equal jumps\n"
    "  -kombos     add every combo\n"
    "  -keys       add the key presses\n"
    "  -sd         add the timing samples\n"
    "  -all        add all four\n"
    "  -export     write REPLAY as a WebM video with its sound (-scale 2: 1280x960)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "SKYHOP_SCALE=1, 2 or 3 fixes the window's enlargement.\n"
    "More in the manual page skyhop(6).\n";

}  // namespace

bool answer_usage_option(int argc, char **argv, std::FILE *out) {
  // A missing first argument, or a null first entry, leaves the command line to the game.
  if (argc < 2 || !argv[1]) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(USAGE, out);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "skyhop %s\n", APP_VERSION);
  } else {
    // Only exact matches count, so "-h" or "--help=x" falls through to the game unchanged.
    return false;
  }
  // Flushed here because the program ends straight after, and a failed write must already be
  // visible in out's error state.
  std::fflush(out);
  return true;
}
