/*
 * Reads the check's command line and checks each named file, writing file lines, reports and error
 * lines to one stream. read_check_arguments splits the options from the files. run_check loads
 * each file, then hands it to write_replay_check or writes its error line, and stops at the first
 * failed write.
 */
#include "check/check_command.h"

#include <strings.h>

#include <cstring>

#include "check/check_run.h"
#include "replay/replay.h"

namespace {

// strcasecmp ignores case, so "-TINY" or "-All" match as well.
bool is_option(const char *arg, const char *option) { return strcasecmp(arg, option) == 0; }

bool write_all(std::FILE *out, const std::string &text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // The stream is flushed even when fwrite fell short, and either failure makes the result false.
  return std::fflush(out) == 0 && written;
}

}  // namespace

check_arguments read_check_arguments(int argc, const char *const *argv) {
  check_arguments a;
  bool options_ended = false;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    // A lone "-" is an operand, as in every POSIX tool; after "--" everything is.
    if (options_ended || arg[0] != '-' || arg[1] == '\0') a.files.emplace_back(arg);
    else if (std::strcmp(arg, "--") == 0) options_ended = true;
    else if (std::strcmp(arg, "--help") == 0) a.help = true;
    else if (std::strcmp(arg, "--version") == 0) a.version = true;
    else if (is_option(arg, "-check")) a.check = true;
    else if (is_option(arg, "-jumps")) a.report.jumps = true;
    else if (is_option(arg, "-kombos")) a.report.combos = true;
    else if (is_option(arg, "-sd")) a.report.samples = true;
    else if (is_option(arg, "-keys")) a.report.keys = true;
    else if (is_option(arg, "-tiny")) a.report.tiny = true;
    else if (is_option(arg, "-all")) a.report.jumps = a.report.combos = a.report.samples = a.report.keys = true;
    else if (is_option(arg, "-names")) a.names = true;
    // A file whose name starts with "-" must not pass silently as an option nobody knows.
    else if (a.problem.empty()) a.problem = std::string("unknown option ") + arg;
  }
  return a;
}

std::string check_usage_line(const char *program) {
  return std::string("usage: ") + program + " [-tiny] [-all] [-kombos] [-jumps] [-keys] [-sd] [-names] [--] FILE.skr...\n";
}

int run_check(const check_arguments &args, std::FILE *out, check_path_finder find) {
  // With no file named, the loop runs once over an empty name, which is never passed to
  // load_replay. It therefore prints the error line with an empty name and sets the exit code to
  // 1.
  static const std::vector<std::string> no_file{std::string()};
  const std::vector<std::string> &files = args.files.empty() ? no_file : args.files;
  const bool named = args.names || files.size() > 1;
  int code = 0;
  for (const std::string &file : files) {
    // The report goes out as it is made, after its name line: a long report is never held
    // whole.
    const std::string name_line = named ? check_file_line(file) : std::string();
    // find, when given, only turns the name into the path to open; every printed line still shows
    // the name as given.
    replay_ptr r(file.empty() ? nullptr : load_replay(find ? find(file) : file));
    bool written = std::fwrite(name_line.data(), 1, name_line.size(), out) == name_line.size();
    if (r) {
      written = write_replay_check(*r, args.report, out) && written;
    } else {
      written = write_all(out, check_error_line(file)) && written;
      code = 1;
    }
    // A failed write ends the run at once with code 1. The error line goes to standard error
    // because out can no longer be relied on.
    if (std::fflush(out) != 0 || !written) {
      const std::string line = check_error_line(file);
      std::fputs(line.c_str(), stderr);
      return 1;
    }
  }
  return code;
}
