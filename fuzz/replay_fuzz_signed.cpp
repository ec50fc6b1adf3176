// libFuzzer target: the input made into a replay file the loader accepts as it stands (the entry
// count its length gives and the checksum of its content written in) before it is loaded, so
// mutations spend their time in the rules, the playback and the report rather than on the
// checksum. The plain target keeps the loader's refusals covered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "check_all_ways.h"

namespace {

constexpr std::size_t OFFSET_ENTRY_COUNT = 6;
constexpr std::size_t OFFSET_CHECKSUM = 204;

void put_u32(std::vector<uint8_t> &bytes, std::size_t offset, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes[offset + std::size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size < REPLAY_HEADER_SIZE) return 0;
  const std::size_t entries = (size - REPLAY_HEADER_SIZE) / REPLAY_ENTRY_SIZE;
  if (entries > std::size_t(REPLAY_CAPACITY)) return 0;
  std::vector<uint8_t> file(data, data + REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * entries);
  put_u32(file, OFFSET_ENTRY_COUNT, uint32_t(entries));

  uint32_t checksum;
  {
    replay_ptr unsigned_copy{replay_from_bytes_unverified(file.data(), file.size())};
    if (!unsigned_copy) return 0;  // a wrong magic or settings no game can have
    checksum = replay_checksum(*unsigned_copy);
  }
  put_u32(file, OFFSET_CHECKSUM, checksum);
  replay_ptr r{replay_from_bytes(file.data(), file.size())};
  if (!r) std::abort();  // the loader must accept the checksum of what it loaded
  check_all_ways(*r);
  return 0;
}
