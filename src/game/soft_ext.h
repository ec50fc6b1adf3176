// The x87 extended format in software: a sign, a 64-bit mantissa with its leading bit explicit
// and a binary exponent, every operation rounded to nearest-even at 64 bits, exactly as the x87
// unit computes with its precision set to extended. Replays must verify on machines whose long
// double is something else (a 128-bit quad on aarch64, a plain double on 32-bit ARM), so the
// rules use this type wherever the hardware format is missing.
//
// Only finite values. The exponent is not bounded to the format's 15 bits: the rules never come
// near the format's range (their operands are doubles and small integers, one or two operations
// deep), so the extended results never overflow or become subnormal. Rounding to double or float
// does produce subnormals, zeros and infinities as the hardware does.
#pragma once

#include <concepts>
#include <cstdint>

struct soft_ext {
  uint64_t mant = 0;  // leading bit set, or 0 for a zero
  int32_t exp = 0;    // the value is mant * 2^(exp - 63)
  bool neg = false;

  constexpr soft_ext() = default;
  // Widening is exact, as the hardware's; the constructors are implicit so that mixed
  // expressions read as they would with long double.
  soft_ext(double v);  // NOLINT(google-explicit-constructor)
  soft_ext(float v) : soft_ext(static_cast<double>(v)) {}  // NOLINT
  template <std::integral T>
  soft_ext(T v) : soft_ext(from_int(static_cast<int64_t>(v))) {}  // NOLINT

  static soft_ext from_int(int64_t v);

  // Rounded to nearest-even in the target format, as one store from the x87 unit rounds.
  explicit operator double() const;
  explicit operator float() const;
  // Truncated toward zero; out of range gives INT32_MIN, the x87 "integer indefinite".
  explicit operator int32_t() const;
};

soft_ext operator+(const soft_ext &a, const soft_ext &b);
soft_ext operator-(const soft_ext &a, const soft_ext &b);
soft_ext operator*(const soft_ext &a, const soft_ext &b);
soft_ext operator/(const soft_ext &a, const soft_ext &b);
soft_ext operator-(const soft_ext &a);

// -1, 0 or 1; +0 and -0 are equal.
int compare(const soft_ext &a, const soft_ext &b);
inline bool operator<(const soft_ext &a, const soft_ext &b) { return compare(a, b) < 0; }
inline bool operator>(const soft_ext &a, const soft_ext &b) { return compare(a, b) > 0; }
inline bool operator<=(const soft_ext &a, const soft_ext &b) { return compare(a, b) <= 0; }
inline bool operator>=(const soft_ext &a, const soft_ext &b) { return compare(a, b) >= 0; }
inline bool operator==(const soft_ext &a, const soft_ext &b) { return compare(a, b) == 0; }
