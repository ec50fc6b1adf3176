#include "game/soft_ext.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint64_t TOP = uint64_t(1) << 63;

int leading_zeros(uint64_t v) {
  int n = 0;
  while (!(v & TOP)) {
    v <<= 1;
    n++;
  }
  return n;
}

// A 128-bit unsigned value: hi holds the 64 bits that become the mantissa, lo the bits below it.
struct u128 {
  uint64_t hi = 0, lo = 0;
};

// Shifted right by n (0..127) bits; bits shifted out are ORed into bit 0, so that rounding still
// sees that the exact value lies above the truncated one.
u128 shift_right_sticky(u128 v, int n) {
  if (n == 0) return v;
  if (n >= 128) return {0, (v.hi | v.lo) != 0};
  uint64_t lost;
  u128 r;
  if (n < 64) {
    lost = v.lo << (64 - n);
    r.lo = (v.lo >> n) | (v.hi << (64 - n));
    r.hi = v.hi >> n;
  } else {
    lost = v.lo | (n > 64 ? v.hi << (128 - n) : 0);
    r.lo = n == 64 ? v.hi : v.hi >> (n - 64);
    r.hi = 0;
  }
  r.lo |= lost != 0;
  return r;
}

u128 multiply(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  u128 r;
  r.lo = (middle << 32) | (p00 & 0xffffffffu);
  r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  return r;
}

// The mantissa in v.hi (leading bit set) rounded to nearest-even with the bits in v.lo.
soft_ext round_to_ext(bool neg, int32_t exp, u128 v) {
  soft_ext r;
  r.neg = neg;
  r.exp = exp;
  r.mant = v.hi;
  if (v.lo > TOP || (v.lo == TOP && (v.hi & 1))) {
    r.mant += 1;
    if (r.mant == 0) {  // the carry ran through every bit: the next power of two
      r.mant = TOP;
      r.exp += 1;
    }
  }
  return r;
}

// m / 2^n rounded to nearest-even, for n in 1..64.
uint64_t shift_right_rounded(uint64_t m, int n) {
  const uint64_t kept = n == 64 ? 0 : m >> n;
  const uint64_t rest = n == 64 ? m : m & ((uint64_t(1) << n) - 1);
  const uint64_t half = uint64_t(1) << (n - 1);
  return kept + (rest > half || (rest == half && (kept & 1)));
}

// The bits of an IEEE binary format with `bits` mantissa bits (hidden bit included), exponent
// bias `bias` and `exp_bits` exponent bits, rounded once from the extended value.
uint64_t to_ieee(const soft_ext &v, int bits, int bias, int exp_bits) {
  const uint64_t sign = uint64_t(v.neg) << (bits - 1 + exp_bits);
  if (v.mant == 0) return sign;
  const int32_t min_exp = 1 - bias;
  const uint64_t max_field = (uint64_t(1) << exp_bits) - 1;
  if (v.exp >= min_exp) {
    uint64_t m = shift_right_rounded(v.mant, 64 - bits);
    int64_t e = v.exp;
    if (m >> bits) {  // rounded up into the next binade
      m >>= 1;
      e += 1;
    }
    const int64_t field = e + bias;
    if (field >= int64_t(max_field)) return sign | (max_field << (bits - 1));
    return sign | (uint64_t(field) << (bits - 1)) | (m & ((uint64_t(1) << (bits - 1)) - 1));
  }
  // Below the normal range the format keeps fewer bits; rounding up into the smallest normal
  // number carries into the exponent field by itself.
  const int64_t shift = int64_t(64 - bits) + (min_exp - v.exp);
  if (shift > 64) return sign;
  return sign | shift_right_rounded(v.mant, int(shift));
}

soft_ext add_magnitudes(const soft_ext &a, const soft_ext &b, bool b_neg) {
  // a and b are nonzero; the result takes the sign of the larger magnitude.
  const soft_ext *x = &a, *y = &b;
  bool x_neg = a.neg, y_neg = b_neg;
  if (b.exp > a.exp || (b.exp == a.exp && b.mant > a.mant)) {
    std::swap(x, y);
    std::swap(x_neg, y_neg);
  }
  const int64_t d = int64_t(x->exp) - y->exp;
  const u128 ys = shift_right_sticky({y->mant, 0}, d > 128 ? 128 : int(d));
  if (x_neg == y_neg) {
    u128 s{x->mant + ys.hi, ys.lo};
    int32_t e = x->exp;
    if (s.hi < x->mant) {  // carry out of the top bit
      s = shift_right_sticky(s, 1);
      s.hi |= TOP;
      e += 1;
    }
    return round_to_ext(x_neg, e, s);
  }
  u128 diff{x->mant - ys.hi - (ys.lo != 0), uint64_t(0) - ys.lo};
  if (diff.hi == 0 && diff.lo == 0) return soft_ext{};  // x - x is +0 when rounding to nearest
  int32_t e = x->exp;
  if (diff.hi == 0) {
    diff.hi = diff.lo;
    diff.lo = 0;
    e -= 64;
  }
  const int n = leading_zeros(diff.hi);
  if (n > 0) {
    diff.hi = (diff.hi << n) | (diff.lo >> (64 - n));
    diff.lo <<= n;
    e -= n;
  }
  return round_to_ext(x_neg, e, diff);
}

}  // namespace

soft_ext::soft_ext(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  neg = bits >> 63;
  const int field = int((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  if (field == 0) {
    if (fraction == 0) return;
    const int n = leading_zeros(fraction);
    mant = fraction << n;
    exp = -1022 + 11 - n;
  } else {
    mant = (fraction | (uint64_t(1) << 52)) << 11;
    exp = field - 1023;
  }
}

soft_ext soft_ext::from_int(int64_t v) {
  soft_ext r;
  if (v == 0) return r;
  r.neg = v < 0;
  const uint64_t magnitude = r.neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  const int n = leading_zeros(magnitude);
  r.mant = magnitude << n;
  r.exp = 63 - n;
  return r;
}

soft_ext::operator double() const {
  const uint64_t bits = to_ieee(*this, 53, 1023, 11);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

soft_ext::operator float() const {
  const uint32_t bits = uint32_t(to_ieee(*this, 24, 127, 8));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

soft_ext::operator int32_t() const {
  if (mant == 0 || exp < 0) return 0;
  if (exp >= 31) return INT32_MIN;  // also the one value at exp 31 in range, -2^31 itself
  const uint64_t magnitude = mant >> (63 - exp);
  return neg ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
}

soft_ext operator+(const soft_ext &a, const soft_ext &b) {
  if (b.mant == 0) {
    if (a.mant != 0) return a;
    soft_ext zero;
    zero.neg = a.neg && b.neg;  // -0 only from two negative zeros
    return zero;
  }
  if (a.mant == 0) return b;
  return add_magnitudes(a, b, b.neg);
}

soft_ext operator-(const soft_ext &a) {
  soft_ext r = a;
  r.neg = !r.neg;
  return r;
}

soft_ext operator-(const soft_ext &a, const soft_ext &b) { return a + (-b); }

soft_ext operator*(const soft_ext &a, const soft_ext &b) {
  soft_ext r;
  r.neg = a.neg != b.neg;
  if (a.mant == 0 || b.mant == 0) return r;
  u128 p = multiply(a.mant, b.mant);
  int32_t e = a.exp + b.exp + 1;
  if (!(p.hi & TOP)) {
    p.hi = (p.hi << 1) | (p.lo >> 63);
    p.lo <<= 1;
    e -= 1;
  }
  return round_to_ext(r.neg, e, p);
}

soft_ext operator/(const soft_ext &a, const soft_ext &b) {
  // b is nonzero: the rules never divide by zero.
  soft_ext r;
  r.neg = a.neg != b.neg;
  if (a.mant == 0) return r;
  // Long division, one quotient bit at a time: 64 mantissa bits, then one more to round with
  // and whether anything remains.
  uint64_t rem = a.mant, q = 0;
  int32_t e = a.exp - b.exp;
  int bits = 0;
  if (rem >= b.mant) {
    rem -= b.mant;
    q = 1;
    bits = 1;
  } else {
    e -= 1;
  }
  bool guard = false;
  while (bits <= 64) {
    const bool over = rem & TOP;
    rem <<= 1;
    const bool one = over || rem >= b.mant;
    if (one) rem -= b.mant;
    if (bits < 64) q = (q << 1) | one;
    else guard = one;
    bits++;
  }
  r.exp = e;
  r.mant = q;
  if (guard && (rem != 0 || (q & 1))) {
    r.mant += 1;
    if (r.mant == 0) {
      r.mant = TOP;
      r.exp += 1;
    }
  }
  return r;
}

int compare(const soft_ext &a, const soft_ext &b) {
  if (a.mant == 0 && b.mant == 0) return 0;
  if (a.mant == 0) return b.neg ? 1 : -1;
  if (b.mant == 0) return a.neg ? -1 : 1;
  if (a.neg != b.neg) return a.neg ? -1 : 1;
  int magnitude = 0;
  if (a.exp != b.exp) magnitude = a.exp > b.exp ? 1 : -1;
  else if (a.mant != b.mant) magnitude = a.mant > b.mant ? 1 : -1;
  return a.neg ? -magnitude : magnitude;
}
