// skr-check FILE...: for each replay a line "== FILE", its full report (what
// `skyhop -check -all FILE` prints), then its short report (what `skyhop -check -tiny FILE` prints). One process for a whole corpus, since under an emulator a process
// start costs more than a check. A file that does not load gets "== FILE" and "not loaded".
#include <cstdio>
#include <string>

#include "play/check_run.h"
#include "play/replay.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skr-check FILE...\n");
    return 2;
  }
  const report_options all{.jumps = true, .combos = true, .samples = true, .keys = true};
  int failed = 0;
  for (int i = 1; i < argc; i++) {
    std::printf("== %s\n", argv[i]);
    replay_ptr r(load_replay(argv[i]));
    if (!r) {
      std::printf("not loaded\n");
      failed = 1;
      continue;
    }
    const std::string report = check_replay(*r, all);
    std::fwrite(report.data(), 1, report.size(), stdout);
    // A check plays the replay's repeats away, so the short report needs a fresh load.
    replay_ptr again(load_replay(argv[i]));
    const std::string tiny = again ? check_replay(*again, {.tiny = true}) : "not loaded\n";
    std::fwrite(tiny.data(), 1, tiny.size(), stdout);
  }
  return failed;
}
