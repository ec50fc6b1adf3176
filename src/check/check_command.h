// The replay check's command line and its run, shared by `skyhop -check` and `skyhop-check` so
// that the two answer alike: report options in any order and any case, every other argument a
// replay file, one report per file in the order given.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"

struct check_arguments {
  report_options report;
  bool check = false;               // "-check" stood among them
  bool names = false;               // -names: the file line before a single file's report too
  bool help = false, version = false;  // --help, --version
  std::string problem;              // the first unknown option's complaint; empty when none
  std::vector<std::string> files;   // in order; empty when none was named
};

// Reads the arguments after the program's own name. Options are compared without regard to
// case (--help and --version as written); "--" ends them, and a lone "-" is a file. An unknown
// option sets `problem`: the caller then refuses the whole command line.
check_arguments read_check_arguments(int argc, const char *const *argv);

// "usage: PROGRAM [-tiny] ... [--] FILE.skr...", one line; PROGRAM as the caller is invoked
// ("skyhop-check", "skyhop -check").
std::string check_usage_line(const char *program);

// Turns a name from the command line into the path to open; the names as given when null.
using check_path_finder = std::string (*)(const std::string &name);

// Checks the files in order and writes to `out` each one's report, or its error line when it
// does not load; with several files (or -names) each preceded by its file line. Each file's lines
// are written and flushed at once, so a reader sees them as they are ready and the output of
// parallel calls does not mix within a short report. Returns the exit code: 0 when every file was
// checked, 1 when one did not load (the rest are still checked) or the output could not be
// written (its error line then goes to standard error and the run stops). No file named: the
// error line with an empty name, as a file that does not load.
int run_check(const check_arguments &args, std::FILE *out, check_path_finder find = nullptr);
