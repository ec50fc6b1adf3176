// skyhop-check: the replay check alone, for score servers. The same command line and the same
// reports as `skyhop -check`, from the same sources, but without the game library, a display,
// sound, a log or a game folder: a file name is the caller's, read from the folder it starts in.
#include <csignal>
#include <cstdio>

#include "base/log.h"
#include "check/check_command.h"

int main(int argc, char **argv) {
  // A reader that went away is an output that could not be written: an exit code, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  check_mode = 1;  // nothing of the check may write log.txt
  const check_arguments args = read_check_arguments(argc, argv);
  if (args.files.empty())
    std::fputs("usage: skyhop-check [-tiny] [-all] [-kombos] [-jumps] [-keys] [-sd] [-names] FILE.skr...\n", stderr);
  return run_check(args, stdout);
}
