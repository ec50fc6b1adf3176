// `skyhop -export REPLAY.skr OUT.webm [-scale 2]`: a replay as a video from the command line.
// Options in any order and any case, as the check takes them; the first other argument is the
// replay, the second the video. Names are the caller's, from the folder it started in. No
// display, no sound card, no log.
#pragma once

#include <string>

struct export_arguments {
  bool exporting = false;   // "-export" stood among them
  std::string replay, video;
  int scale = 1;
  std::string problem;      // why the arguments cannot be used; empty when they can
};

export_arguments read_export_arguments(int argc, const char *const *argv);

// True when any argument is -export (in any case).
bool has_export_option(int argc, const char *const *argv);

// The whole run after the library has started with its no-display driver, the start folder is
// remembered and the game's folders are in use. Returns the exit code: 0 for a finished video, 1
// otherwise (a replay the check refuses gets the check's error line on standard output).
int run_export_command(int argc, char **argv);
