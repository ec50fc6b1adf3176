// Little-endian field access for the stored records: every field is packed and unpacked one by
// one, so the files never depend on how the compiler lays out a struct.
#pragma once

#include <cstdint>
#include <cstring>

namespace le_bytes {

inline void put_u32(uint8_t *out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}

inline uint32_t get_u32(const uint8_t *in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

inline void put_i32(uint8_t *out, int32_t v) { put_u32(out, uint32_t(v)); }
inline int32_t get_i32(const uint8_t *in) { return int32_t(get_u32(in)); }

// A cursor over a fixed buffer; the record sizes are checked by the callers' tests, so the
// cursor itself only moves.
struct writer {
  uint8_t *at;
  void u32(uint32_t v) { put_u32(at, v); at += 4; }
  void i32(int32_t v) { put_i32(at, v); at += 4; }
  void bytes(const void *src, std::size_t n) { std::memcpy(at, src, n); at += n; }
};

struct reader {
  const uint8_t *at;
  uint32_t u32() { uint32_t v = get_u32(at); at += 4; return v; }
  int32_t i32() { int32_t v = get_i32(at); at += 4; return v; }
  void bytes(void *dst, std::size_t n) { std::memcpy(dst, at, n); at += n; }
};

// Final mixing step of the stored records' check values (murmur3's finaliser): a bijection, so
// distinct weighted sums stay distinct, and it spreads every bit of the sum over the result.
inline uint32_t mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

}  // namespace le_bytes
