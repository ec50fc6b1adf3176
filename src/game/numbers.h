// The arithmetic of the rules: every floating-point expression is evaluated with extended
// precision (long double, 64-bit mantissa on x86-64) and rounded to double when it is stored.
// Constants are doubles, widened where they are used, as the rules write them.
#pragma once

#include <cstdint>

namespace rules_math {

using ext = long double;

inline ext wide(double v) { return static_cast<ext>(v); }
inline double store(ext v) { return static_cast<double>(v); }
// Conversion to an integer truncates toward zero.
inline int32_t trunc_int(double v) { return static_cast<int32_t>(v); }

}  // namespace rules_math
