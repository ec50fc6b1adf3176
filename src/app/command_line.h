// The command line: a plain start, a replay to watch, a profile to start with, or the headless
// replay check with its report options.
#pragma once

#include <string>

#include "check/check_command.h"
#include "replay/replay.h"

enum class launch_mode { plain, replay, profile, check };

struct command_line {
  bool ok = true;               // false: start-up fails (exit code 1)
  bool error_reported = false;  // the failure already told the user
  launch_mode mode = launch_mode::plain;
  replay_ptr loaded;            // replay mode
  std::string profile_name;     // profile mode
  check_arguments check;        // check mode: the files to check and the report switches
};

// True when a profile of this name loads from the profiles folder.
using profile_probe = bool (*)(const std::string &name);

// Decides the launch mode, loading the replay it names. A replay or profile named by a relative
// path is looked for in the caller's folder first (caller_path). Failures show their own message
// box and come back with ok false and error_reported set. A check run sets check_mode and loads
// nothing: its files are checked one after another by run_check.
command_line read_command_line(int argc, char **argv, profile_probe probe);

// The probe the game uses: the profile loads from the profiles folder (into scratch key bindings,
// so the live ones stay as they are).
bool profile_file_loads(const std::string &name);
