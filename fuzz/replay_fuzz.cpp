// libFuzzer target: a replay file as a stranger might send it, through the loader and, when it
// loads, the whole headless check and every form of the report. Inputs the checksum would turn
// away are also checked with their checksum ignored, so the fuzzer reaches the check with any
// content a forger could produce.
#include <cstddef>
#include <cstdint>

#include "check_all_ways.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (replay_ptr r{replay_from_bytes(data, size)}) {
    check_all_ways(*r);
    return 0;
  }
  if (replay_ptr r{replay_from_bytes_unverified(data, size)}) check_all_ways(*r);
  return 0;
}
