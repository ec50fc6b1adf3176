// libFuzzer target: a replay file as a stranger might send it, through the loader and, when it
// loads, the whole headless check and every form of the report. Inputs the checksum would turn
// away are also checked with their checksum ignored, so the fuzzer reaches the check with any
// content a forger could produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "play/check_run.h"
#include "play/replay.h"

namespace {

void check_all_ways(replay &r) {
  check_record record;
  play_replay_check(r, record);
  const std::string full = build_check_report(record, {true, true, true, true, false});
  const std::string tiny = build_check_report(record, {.tiny = true});
  // Every report is one root element: its text ends with the closing tag.
  static const std::string end = "</skrcheck_results>\n";
  if (full.size() < end.size() || full.compare(full.size() - end.size(), end.size(), end) != 0) std::abort();
  if (tiny.size() < end.size() || tiny.compare(tiny.size() - end.size(), end.size(), end) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (replay_ptr r{replay_from_bytes(data, size)}) {
    check_all_ways(*r);
    return 0;
  }
  if (replay_ptr r{replay_from_bytes_unverified(data, size)}) check_all_ways(*r);
  return 0;
}
