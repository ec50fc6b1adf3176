// Launch modes by the number of arguments: none, one file (replay, else profile), or several
// (only as a replay check).
#include "app/command_line.h"

#include <cstdio>
#include <strings.h>

#include "base/log.h"
#include "base/platform.h"
#include "profile/profile.h"

namespace {

bool is_option(const char *arg, const char *option) { return strcasecmp(arg, option) == 0; }

}  // namespace

bool profile_file_loads(const std::string &name) {
  controls scratch{};
  return profile_load(name.c_str(), scratch) != nullptr;
}

command_line read_command_line(int argc, char **argv, profile_probe probe) {
  command_line cl;
  const int count = argc - 1;
  if (count <= 0) return cl;

  if (count == 1) {
    const std::string file = argv[1];
    log_msg("Loading %s", file.c_str());
    if (replay *r = load_replay(file)) {
      cl.loaded.reset(r);
      cl.replay_name = file_name_without_folder(file);
      cl.mode = launch_mode::replay;
      return cl;
    }
    // The name becomes a path: only names a profile can have get that far.
    std::string name;
    if (probe && profile_name_from_file(file.c_str(), name) && probe(name)) {
      cl.mode = launch_mode::profile;
      cl.profile_name = name;
      return cl;
    }
    const std::string message =
        "The file\n<" + file_name_without_folder(file) + ">\nis not a vaild Skyhop profile.";
    text_mode_message(message.c_str());
    log_msg("*** Failed!");
    cl.ok = false;
    cl.error_reported = true;
    return cl;
  }

  bool check = false;
  std::string file;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (arg[0] != '-') file = arg;
    else if (is_option(arg, "-check")) check = true;
    else if (is_option(arg, "-jumps")) cl.report.jumps = true;
    else if (is_option(arg, "-kombos")) cl.report.combos = true;
    else if (is_option(arg, "-sd")) cl.report.samples = true;
    else if (is_option(arg, "-keys")) cl.report.keys = true;
    else if (is_option(arg, "-tiny")) cl.report.tiny = true;
    else if (is_option(arg, "-all")) cl.report.jumps = cl.report.combos = cl.report.samples = cl.report.keys = true;
  }
  if (!check) {
    const std::string message = std::string("<") + argv[1] + ">\nis not a vaild option.";
    text_mode_message(message.c_str());
    log_msg("*** Erroneous option (%s)", argv[1]);
    cl.ok = false;
    cl.error_reported = true;
    return cl;
  }

  replay *r = file.empty() ? nullptr : load_replay(file);
  if (!r) {
    const std::string line = check_error_line(file);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    cl.ok = false;
    cl.error_reported = true;
    return cl;
  }
  cl.loaded.reset(r);
  cl.replay_name = file_name_without_folder(file);
  cl.mode = launch_mode::check;
  check_mode = 1;
  log_msg("SKRCHECK activated, checking <%s>", cl.replay_name.c_str());
  return cl;
}
