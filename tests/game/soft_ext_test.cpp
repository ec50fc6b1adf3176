// The software extended type against the x87 unit, bit for bit, on random and adversarial
// operands; and the cases that decide replays, pinned for whichever type the rules use.
//
// SKYHOP_EXT_CASES=N sets the operand pairs per operation (a long soak:
//   SKYHOP_EXT_CASES=200000000 ./unit_tests --gtest_filter='SoftExtVsX87.*').
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/numbers.h"
#include "game/soft_ext.h"

namespace {

soft_ext make(bool neg, int32_t exp, uint64_t mant) {
  soft_ext v;
  v.neg = neg;
  v.exp = exp;
  v.mant = mant;
  return v;
}

uint64_t double_bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Cases whose outcome the rules depend on, written out; they hold for the type the rules use on
// this build and for the software type.
template <typename T>
void pinned_cases() {
  const double two_m53 = std::ldexp(1.0, -53), two_m64 = std::ldexp(1.0, -64);
  struct sum_case {
    const char *what;
    double a, b, c;  // (a + b) + c, rounded once to extended and once more to double
    double expected;
  };
  const sum_case sums[] = {
      {"half an extended ulp above one: tie to even, stays one", 1.0, two_m64, 0.0, 1.0},
      {"half an ulp above an odd mantissa rounds up", 1.0 + std::ldexp(1.0, -52), two_m64, 0.0,
       1.0 + std::ldexp(1.0, -52)},
      {"double rounding: the extended sum is a double tie, which goes to even", 1.0, two_m53,
       std::ldexp(1.0, -70), 1.0},
      {"a double tie with an odd neighbour below rounds up", 1.0 + std::ldexp(1.0, -52), two_m53, 0.0,
       1.0 + std::ldexp(1.0, -51)},
      {"carry into the next power of two", 2.0 - std::ldexp(1.0, -52), two_m53, 0.0, 2.0},
      {"nearly equal values cancel exactly", 431.2, -431.19999999999993, 0.0,
       431.2 - 431.19999999999993},
      {"x - x is +0", 0.3, -0.3, 0.0, 0.0},
  };
  for (const sum_case &c : sums) {
    const double got = static_cast<double>((T(c.a) + T(c.b)) + T(c.c));
    EXPECT_EQ(double_bits(got), double_bits(c.expected)) << c.what;
  }
  EXPECT_EQ(double_bits(static_cast<double>(T(-0.0) + T(-0.0))), double_bits(-0.0));
  EXPECT_EQ(double_bits(static_cast<double>(T(-0.0) + T(0.0))), double_bits(0.0));
  EXPECT_EQ(double_bits(static_cast<double>(T(-0.9) * T(0.0))), double_bits(-0.0));
  EXPECT_TRUE(T(-0.0) == T(0.0));
  EXPECT_FALSE(T(-0.0) < T(0.0));

  // Friction on a speed left alone: it shrinks into the double subnormals and settles at five of
  // the smallest steps, since the double 0.9 lies a little above 0.9 and five times it a little
  // above the tie at 4.5.
  double v = 0.001;
  int ticks = 0;
  for (double before = -1; v != before && ticks < 100000; ++ticks) {
    before = v;
    v = static_cast<double>(T(v) * T(0.9));
  }
  EXPECT_EQ(v, 5 * std::numeric_limits<double>::denorm_min());
  EXPECT_GT(ticks, 6000);

  // Landing snaps: span_left + trunc(u * w + 0.5) with u a quotient of integers.
  struct snap_case {
    int64_t num, den, w;
    int32_t expected;
  };
  const snap_case snaps[] = {{1, 2, 5, 3}, {1, 4, 2, 1}, {1, 3, 3, 1}, {2, 3, 3, 2}, {5, 7, 7, 5},
                             {-1, -2, 9, 5}, {7, 10, 15, 11}};
  for (const snap_case &c : snaps) {
    const T u = T(c.num) / T(c.den);
    EXPECT_EQ(static_cast<int32_t>(u * T(c.w) + T(0.5)), c.expected) << c.num << "/" << c.den << "*" << c.w;
  }
  EXPECT_EQ(static_cast<int32_t>(T(-2.75)), -2);
  EXPECT_EQ(static_cast<int32_t>(T(-0.5)), 0);
  // The pan: x / 640 rounded to float, then widened again.
  EXPECT_EQ(static_cast<int32_t>(T(static_cast<float>(T(555.0) / T(640))) * T(192) + T(32)), 198);
  // A single-precision tie rounds to even: 1 + 2^-24 is halfway between two floats.
  EXPECT_EQ(static_cast<float>(T(1.0) + T(std::ldexp(1.0, -24))), 1.0f);
  EXPECT_EQ(static_cast<float>(T(1.0) + T(std::ldexp(1.0, -23)) + T(std::ldexp(1.0, -24))),
            1.0f + std::ldexp(1.0f, -22));
}

TEST(SoftExt, PinnedCasesOfTheRulesType) { pinned_cases<rules_math::ext>(); }
TEST(SoftExt, PinnedCasesOfTheSoftwareType) { pinned_cases<soft_ext>(); }

TEST(SoftExt, ConversionsToDoubleAtHalfwayPoints) {
  // Mantissas whose 11 bits below a double's last bit are exactly half, just below and just
  // above, at both parities of the last kept bit; normal and subnormal results.
  const uint64_t top = uint64_t(1) << 63;
  struct conv_case {
    uint64_t mant;
    int32_t exp;
    double expected;
  };
  const double one_ulp = std::ldexp(1.0, -52);
  const double tiny = std::numeric_limits<double>::denorm_min();
  const conv_case cases[] = {
      {top | 0x400, 0, 1.0},
      {top | 0x401, 0, 1.0 + one_ulp},
      {top | 0x3ff, 0, 1.0},
      {top | 0x800 | 0x400, 0, 1.0 + 2 * one_ulp},
      {~uint64_t(0), 0, 2.0},
      {top, -1075, 0.0},                     // half the smallest subnormal: tie to zero
      {top | 1, -1075, tiny},                // a bit above half
      {top | (top >> 1), -1074, 2 * tiny},   // 1.5 subnormal steps: tie to even, up
      {top | (top >> 2), -1074, tiny},       // 1.25 steps
      {top, -1076, 0.0},
      {~uint64_t(0), -1023, std::ldexp(1.0, -1022)},  // rounds up into the normal range
      {top, 1024, std::numeric_limits<double>::infinity()},
  };
  for (const conv_case &c : cases) {
    for (bool neg : {false, true}) {
      const double got = static_cast<double>(make(neg, c.exp, c.mant));
      EXPECT_EQ(double_bits(got), double_bits(neg ? -c.expected : c.expected))
          << std::hex << c.mant << " exp " << std::dec << c.exp;
    }
  }
}

#if defined(__x86_64__)

// ---- against the hardware --------------------------------------------------------------

struct x87_image {
  uint64_t mant;
  uint16_t sign_exp;
  bool operator==(const x87_image &) const = default;
};

x87_image image_of(long double v) {
  x87_image r;
  unsigned char b[16] = {};
  std::memcpy(b, &v, 10);
  std::memcpy(&r.mant, b, 8);
  std::memcpy(&r.sign_exp, b + 8, 2);
  return r;
}

x87_image image_of(const soft_ext &v) {
  const uint16_t field = v.mant == 0 ? 0 : uint16_t(v.exp + 16383);
  return {v.mant, uint16_t((v.neg ? 0x8000 : 0) | field)};
}

long double hardware(const soft_ext &v) {
  const x87_image im = image_of(v);
  unsigned char b[16] = {};
  std::memcpy(b, &im.mant, 8);
  std::memcpy(b + 8, &im.sign_exp, 2);
  long double r;
  std::memcpy(&r, b, sizeof r);
  return r;
}

std::string describe(const soft_ext &v) {
  char text[80];
  std::snprintf(text, sizeof text, "%c%016" PRIx64 "p%d", v.neg ? '-' : '+', v.mant, v.exp);
  return text;
}

struct rng {
  uint64_t s;
  uint64_t next() {
    s += 0x9e3779b97f4a7c15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int below(int n) { return int(next() % uint64_t(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
};

constexpr uint64_t TOP = uint64_t(1) << 63;

// The rules' own constants and values that occur in games.
const double RULE_VALUES[] = {0.3,  0.7,   0.9,   -0.9, 0.8, -0.2, 0.2,  12.2, -12.2, 85,  555,
                              640,  0.001, 431,   200,  -22, -15,  1000, 0.5,  65535, 192, 32,
                              -100, 478,   1.4294484665,    -0.3, 0.6, 1.0, 1.5};

// A mantissa from one of the shapes that decide rounding: random, sparse, runs of ones,
// next to a power of two, a double or float with a tie or near-tie below it.
uint64_t mantissa(rng &r) {
  switch (r.below(9)) {
    case 0:
      return TOP | r.next();
    case 1: {  // a few bits set
      uint64_t m = TOP;
      for (int i = r.below(4); i >= 0; --i) m |= uint64_t(1) << r.below(64);
      return m;
    }
    case 2: {  // a run of ones
      const int lo = r.below(64), len = r.between(1, 64 - lo);
      const uint64_t run = len == 64 ? ~uint64_t(0) : ((uint64_t(1) << len) - 1) << lo;
      return TOP | run;
    }
    case 3: {
      static const uint64_t near_two[] = {TOP, TOP | 1, TOP | 2, TOP | 3, ~uint64_t(0), ~uint64_t(0) - 1,
                                          ~uint64_t(0) << 11, ~uint64_t(0) << 40};
      return near_two[r.below(8)];
    }
    case 4:  // a double
      return (TOP | r.next()) & (~uint64_t(0) << 11);
    case 5: {  // a double tie, or one unit either side of it
      const uint64_t m = ((TOP | r.next()) & (~uint64_t(0) << 11)) | 0x400;
      return m + uint64_t(r.between(-1, 1));
    }
    case 6: {  // a float tie, or next to it
      const uint64_t m = ((TOP | r.next()) & (~uint64_t(0) << 40)) | (uint64_t(1) << 39);
      return m + uint64_t(r.between(-1, 1));
    }
    case 7:  // a float
      return (TOP | r.next()) & (~uint64_t(0) << 40);
    default:
      return soft_ext(RULE_VALUES[r.below(int(std::size(RULE_VALUES)))]).mant;
  }
}

soft_ext operand(rng &r, int32_t exp) {
  if (r.below(50) == 0) return make(r.below(2), 0, 0);  // a signed zero
  if (r.below(10) == 0) {
    soft_ext v = soft_ext(RULE_VALUES[r.below(int(std::size(RULE_VALUES)))]);
    v.neg = r.below(2);
    return v;
  }
  return make(r.below(2), exp, mantissa(r));
}

// The second operand's exponent: equal (cancellation), next to it, at the distances where its
// bits fall on the guard bit and the sticky bits, or far away.
int32_t partner_exp(rng &r, int32_t exp) {
  switch (r.below(6)) {
    case 0:
      return exp;
    case 1:
      return exp + r.between(-2, 2);
    case 2:
      return exp - r.between(60, 68);
    case 3:
      return exp + r.between(60, 68);
    case 4:
      return exp + r.between(-140, 140);
    default:
      return exp + r.between(-20, 20);
  }
}

long cases_per_operation() {
  if (const char *env = std::getenv("SKYHOP_EXT_CASES")) return std::atol(env);
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  return 1000000;
#else
  return 50000;
#endif
}

enum class op { add, sub, mul, div, cmp };

void compare_binary(op which, uint64_t seed) {
  rng r{seed};
  const long n = cases_per_operation();
  long failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    const int32_t exp = r.between(-1000, 1000);
    const soft_ext a = operand(r, exp);
    soft_ext b = operand(r, partner_exp(r, exp));
    if (r.below(20) == 0) {  // nearly equal: the same mantissa with its last bits changed
      b = a;
      b.mant = a.mant == 0 ? TOP : (a.mant ^ (r.next() & 0xfff)) | TOP;
      if (r.below(2)) b.neg = !b.neg;
    }
    const long double ha = hardware(a), hb = hardware(b);
    x87_image want{}, got{};
    switch (which) {
      case op::add:
        want = image_of(ha + hb);
        got = image_of(a + b);
        break;
      case op::sub:
        want = image_of(ha - hb);
        got = image_of(a - b);
        break;
      case op::mul:
        want = image_of(ha * hb);
        got = image_of(a * b);
        break;
      case op::div:
        if (b.mant == 0) b = make(b.neg, partner_exp(r, exp), mantissa(r));
        want = image_of(ha / hardware(b));
        got = image_of(a / b);
        break;
      case op::cmp:
        want = {uint64_t((ha < hb) | (ha > hb) << 1 | (ha <= hb) << 2 | (ha >= hb) << 3 | (ha == hb) << 4), 0};
        got = {uint64_t((a < b) | (a > b) << 1 | (a <= b) << 2 | (a >= b) << 3 | (a == b) << 4), 0};
        break;
    }
    if (!(want == got)) {
      ++failures;
      ADD_FAILURE() << "operation " << int(which) << " of " << describe(a) << " and " << describe(b)
                    << ": x87 " << std::hex << want.sign_exp << ":" << want.mant << ", software "
                    << got.sign_exp << ":" << got.mant;
    }
  }
}

TEST(SoftExtVsX87, Add) { compare_binary(op::add, 1); }
TEST(SoftExtVsX87, Subtract) { compare_binary(op::sub, 2); }
TEST(SoftExtVsX87, Multiply) { compare_binary(op::mul, 3); }
TEST(SoftExtVsX87, Divide) { compare_binary(op::div, 4); }
TEST(SoftExtVsX87, Compare) { compare_binary(op::cmp, 5); }

TEST(SoftExtVsX87, RoundToDoubleAndFloat) {
  rng r{6};
  const long n = cases_per_operation();
  long failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    // Across the double range, its subnormals, beyond both ends, and the float range.
    int32_t exp;
    switch (r.below(4)) {
      case 0: exp = r.between(-1100, 1030); break;
      case 1: exp = r.between(-1080, -1018); break;
      case 2: exp = r.between(-160, 130); break;
      default: exp = r.between(-20, 20); break;
    }
    const soft_ext a = operand(r, exp);
    const long double ha = hardware(a);
    const uint64_t want_d = double_bits(static_cast<double>(ha)), got_d = double_bits(static_cast<double>(a));
    const uint32_t want_f = float_bits(static_cast<float>(ha)), got_f = float_bits(static_cast<float>(a));
    if (want_d != got_d || want_f != got_f) {
      ++failures;
      ADD_FAILURE() << describe(a) << ": double x87 " << std::hex << want_d << " software " << got_d
                    << ", float x87 " << want_f << " software " << got_f;
    }
  }
}

TEST(SoftExtVsX87, TruncateToInt) {
  rng r{7};
  const long n = cases_per_operation();
  long failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    soft_ext a = operand(r, r.between(-3, 30));
    if (r.below(4) == 0) a = soft_ext(r.between(-100000, 100000)) + soft_ext(r.below(3) * 0.5 - 0.5);
    const int32_t want = static_cast<int32_t>(hardware(a)), got = static_cast<int32_t>(a);
    if (want != got) {
      ++failures;
      ADD_FAILURE() << describe(a) << ": x87 " << want << " software " << got;
    }
  }
}

TEST(SoftExtVsX87, WidenFromIntegersDoublesAndFloats) {
  rng r{8};
  const long n = cases_per_operation();
  long failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    const int bits = r.between(0, 64);
    int64_t k = bits == 64 ? int64_t(r.next())
                : bits == 0 ? 0
                            : int64_t(r.next() >> (64 - bits)) * (r.below(2) ? -1 : 1);
    if (r.below(1000) == 0) k = std::numeric_limits<int64_t>::min();
    uint64_t dbits = r.next();
    if (((dbits >> 52) & 0x7ff) == 0x7ff) dbits &= ~(uint64_t(1) << 62);  // finite values only
    if (r.below(4) == 0) dbits &= 0x800fffffffffffffull;                  // a subnormal or zero
    double d;
    std::memcpy(&d, &dbits, sizeof d);
    uint32_t fbits = uint32_t(r.next());
    if (((fbits >> 23) & 0xff) == 0xff) fbits &= ~(uint32_t(1) << 30);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    const bool ok = image_of(static_cast<long double>(k)) == image_of(soft_ext(k)) &&
                    image_of(static_cast<long double>(d)) == image_of(soft_ext(d)) &&
                    image_of(static_cast<long double>(f)) == image_of(soft_ext(f));
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "widening " << k << ", " << std::hex << dbits << ", " << fbits;
    }
  }
}

// The rules' expressions as they stand, on doubles drawn near the values games reach.
TEST(SoftExtVsX87, ExpressionsOfTheRules) {
  rng r{9};
  const long n = cases_per_operation();
  long failures = 0;
  auto near = [&](double centre, double spread) {
    double v = centre + spread * (double(r.next() >> 11) * std::ldexp(1.0, -53) - 0.5);
    if (r.below(8) == 0) v = std::nextafter(std::round(v * 2) / 2, r.below(2) ? 1e9 : -1e9);  // near a half
    return v;
  };
  for (long i = 0; i < n && failures < 10; ++i) {
    const double x = near(320, 700), y = near(240, 1200), vx = near(0, 26), vy = near(-40, 130);
    const double g = RULE_VALUES[r.below(7)];
    const int num = r.between(-40, 40), den = r.between(1, 400) * (r.below(2) ? -1 : 1), w = r.between(1, 300);
    const long double hu = static_cast<long double>(num) / static_cast<long double>(den);
    const soft_ext su = soft_ext(num) / soft_ext(den);
    const uint64_t want[] = {
        double_bits(static_cast<double>(static_cast<long double>(x) + static_cast<long double>(vx))),
        double_bits(static_cast<double>(static_cast<long double>(vx) * static_cast<long double>(0.7))),
        double_bits(static_cast<double>(static_cast<long double>(vx) * static_cast<long double>(0.9))),
        double_bits(static_cast<double>(static_cast<long double>(vx) - static_cast<long double>(0.3))),
        double_bits(static_cast<double>((static_cast<long double>(0.8) + static_cast<long double>(g)) +
                                        static_cast<long double>(vy))),
        double_bits(static_cast<double>(static_cast<long double>(y) + static_cast<long double>(num))),
        uint64_t(static_cast<int32_t>(static_cast<long double>(static_cast<float>(static_cast<long double>(x) / 640)) * 192 + 32)),
        uint64_t(static_cast<int32_t>(hu * static_cast<long double>(w) + 0.5L)),
        uint64_t(hu >= 0 && hu <= 1),
    };
    const uint64_t got[] = {
        double_bits(static_cast<double>(soft_ext(x) + soft_ext(vx))),
        double_bits(static_cast<double>(soft_ext(vx) * soft_ext(0.7))),
        double_bits(static_cast<double>(soft_ext(vx) * soft_ext(0.9))),
        double_bits(static_cast<double>(soft_ext(vx) - soft_ext(0.3))),
        double_bits(static_cast<double>((soft_ext(0.8) + soft_ext(g)) + soft_ext(vy))),
        double_bits(static_cast<double>(soft_ext(y) + soft_ext(num))),
        uint64_t(static_cast<int32_t>(soft_ext(static_cast<float>(soft_ext(x) / soft_ext(640))) * soft_ext(192) + soft_ext(32))),
        uint64_t(static_cast<int32_t>(su * soft_ext(w) + soft_ext(0.5))),
        uint64_t(su >= soft_ext(0) && su <= soft_ext(1)),
    };
    for (size_t k = 0; k < std::size(want); ++k)
      if (want[k] != got[k]) {
        ++failures;
        ADD_FAILURE() << "expression " << k << " x " << x << " y " << y << " vx " << vx << " vy " << vy
                      << " g " << g << " u " << num << "/" << den << " w " << w;
      }
  }
}

#endif  // __x86_64__

}  // namespace
