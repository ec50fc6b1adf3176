// The arithmetic of the rules: every floating-point expression is evaluated with extended
// precision (the x87 format: 64-bit mantissa, rounding to nearest-even) and rounded to double
// when it is stored. Constants are doubles, widened where they are used, as the rules write them.
#pragma once

#include <cstdint>

#include "game/soft_ext.h"

namespace rules_math {

// x86-64 has the format in hardware as long double. Everywhere else long double is another
// format (a 128-bit quad, or just a double), so the software type stands in; SKYHOP_SOFT_EXT
// forces it on x86-64 too, to compare the two on one machine.
#if defined(__x86_64__) && !defined(SKYHOP_SOFT_EXT)
using ext = long double;
#else
using ext = soft_ext;
#endif

inline ext wide(double v) { return static_cast<ext>(v); }
inline double store(ext v) { return static_cast<double>(v); }
// Conversion to an integer truncates toward zero.
inline int32_t trunc_int(double v) { return static_cast<int32_t>(v); }

// 16.16 fixed point (the banner's scale, particle positions and speeds, angles of 256.0 a turn):
// the value 1.0, and a value given as a double rounded to the nearest step.
inline constexpr int32_t FIX_ONE = 65536;
constexpr int32_t fixed(double v) { return static_cast<int32_t>(v * FIX_ONE + (v < 0 ? -0.5 : 0.5)); }

}  // namespace rules_math
