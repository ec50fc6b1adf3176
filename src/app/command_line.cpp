// Launch modes by the number of arguments: none, one file (replay, else profile), or several
// (only as a replay check, of every file named).
#include "app/command_line.h"

#include "base/log.h"
#include "base/platform.h"
#include "profile/profile.h"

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
    if (replay *r = load_replay(caller_path(file))) {
      cl.loaded.reset(r);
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

  cl.check = read_check_arguments(argc, argv);
  if (!cl.check.check) {
    const std::string message = std::string("<") + argv[1] + ">\nis not a vaild option.";
    text_mode_message(message.c_str());
    log_msg("*** Erroneous option (%s)", argv[1]);
    cl.ok = false;
    cl.error_reported = true;
    return cl;
  }
  cl.mode = launch_mode::check;
  check_mode = 1;
  for (const std::string &file : cl.check.files)
    log_msg("SKRCHECK activated, checking <%s>", file_name_without_folder(file).c_str());
  return cl;
}
