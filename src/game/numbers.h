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

}  // namespace rules_math
