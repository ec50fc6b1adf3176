// skyhop-check: the replay check alone, for score servers. The same command line and the same
// reports as `skyhop -check`, from the same sources, but without the game library, a display,
// sound, a log or a game folder: a file name is the caller's, read from the folder it starts in.
#include <csignal>
#include <cstdio>

#include "base/log.h"
#include "base/version.h"
#include "check/check_command.h"

namespace {

constexpr const char *PROGRAM = "skyhop-check";

constexpr const char *HELP =
    "\n"
    "Plays each replay through the game's rules, without a window or sound, and prints an XML\n"
    "report of the results it claims and those the rules give; several files get a file line each.\n"
    "\n"
    "  -tiny       report only <result>match</result> or mismatch\n"
    "  -kombos     add every combo\n"
    "  -jumps      add every run of equal jumps\n"
    "  -keys       add the key presses\n"
    "  -sd         add the timing samples\n"
    "  -all        add all four\n"
    "  -names      the file line before a single file's report too\n"
    "  --          end of the options: every argument after it is a file\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when every file got its report (match or mismatch), 1 when a file could not\n"
    "be checked or the report could not be written, 2 for a command line it does not take.\n"
    "More in the manual page skyhop(6).\n";

// The answer to --help or --version; a full disk or a closed pipe behind it is a failure.
int answer(const char *text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  // A reader that went away is an output that could not be written: an exit code, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  check_mode = 1;  // nothing of the check may write log.txt
  const check_arguments args = read_check_arguments(argc, argv);
  if (!args.problem.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", PROGRAM, args.problem.c_str(), check_usage_line(PROGRAM).c_str());
    return 2;
  }
  if (args.help) return answer((check_usage_line(PROGRAM) + HELP).c_str());
  if (args.version) return answer((std::string(PROGRAM) + " " + APP_VERSION + "\n").c_str());
  if (args.files.empty()) std::fputs(check_usage_line(PROGRAM).c_str(), stderr);
  return run_check(args, stdout);
}
