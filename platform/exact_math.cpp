// Correctly rounded sine and 2^x in double-double arithmetic: a reduced argument and a Taylor series
// carried to about 100 bits, rounded once at the end.
#include "platform/exact_math.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

// A value as an unevaluated sum hi + lo with |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Splits a double into two halves of 26 bits, so their products are exact (Dekker).
DoubleDouble split(double a) {
    const double t = 134217729.0 * a; // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

DoubleDouble twoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble x = split(a);
    const DoubleDouble y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    DoubleDouble p = twoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

DoubleDouble divide(DoubleDouble a, double n) {
    const double q1 = a.hi / n;
    const DoubleDouble back = twoProduct(q1, n);
    const double remainder = ((a.hi - back.hi) - back.lo) + a.lo;
    return quickTwoSum(q1, remainder / n);
}

// sum of x^n / n! for n from `first` in steps of `step`, with the signs alternating when asked;
// the terms have fallen below 2^-110 of the first one long before the last.
DoubleDouble series(DoubleDouble x, int first, int step, bool alternate) {
    const DoubleDouble square = multiply(x, x);
    DoubleDouble term = first == 0 ? DoubleDouble{1.0, 0.0} : x;
    DoubleDouble sum = term;
    for (int n = first + step; n <= first + 40; n += step) {
        term = multiply(term, step == 1 ? x : square);
        for (int k = n - step + 1; k <= n; ++k)
            term = divide(term, k);
        if (alternate && ((n - first) / step) % 2 == 1) {
            sum = add(sum, {-term.hi, -term.lo});
        } else {
            sum = add(sum, term);
        }
    }
    return sum;
}

// 2^exponent for a whole exponent in the range of normal doubles.
double powerOfTwo(int exponent) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

// Nearest whole number of a double of moderate size, ties away from zero (any rule serves a reduction).
double nearest(double x) {
    return static_cast<double>(static_cast<std::int64_t>(x < 0 ? x - 0.5 : x + 0.5));
}

// pi / 2 in three pieces whose products with a whole number below 2^20 are exact.
constexpr double halfPi1 = 0x1.921fb544p+0;
constexpr double halfPi2 = 0x1.0b4611a6p-34;
constexpr double halfPi3 = 0x1.3198a2e037073p-69;
constexpr double halfPi3Tail = 0x1.129024e088a68p-123;

constexpr DoubleDouble ln2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

} // namespace

double exactSin(double x) {
    if (!(x > -0x1p20 && x < 0x1p20)) return 0.0;
    const double k = nearest(x / (halfPi1 + halfPi2));
    // x - k pi/2 with the first two products exact: the reduced argument keeps about 120 good bits.
    DoubleDouble r = twoSum(x, -k * halfPi1);
    r = add(r, {-k * halfPi2, 0.0});
    r = add(r, twoProduct(-k, halfPi3));
    r = add(r, {-k * halfPi3Tail, 0.0});
    const auto quadrant = static_cast<std::int64_t>(k) & 3;
    const DoubleDouble value = quadrant % 2 == 0 ? series(r, 1, 2, true) : series(r, 0, 2, true);
    const double rounded = value.hi + value.lo;
    return quadrant >= 2 ? -rounded : rounded;
}

double exactExp2(double x) {
    if (x != x) return x;
    if (x > 1024.0) return std::numeric_limits<double>::infinity();
    if (x < -1075.0) return 0.0;
    const double k = nearest(x);
    // 2^x = 2^k e^(f ln 2) with |f| at most 1/2; f is exact.
    const DoubleDouble y = multiply({x - k, 0.0}, ln2);
    const DoubleDouble power = series(y, 0, 1, false);
    const auto whole = static_cast<int>(k);
    // Scaled in two steps so neither factor leaves the normal range; a subnormal result rounds once here.
    if (whole < -1000) return (power.hi + power.lo) * powerOfTwo(whole + 600) * powerOfTwo(-600);
    if (whole > 1000) return (power.hi + power.lo) * powerOfTwo(whole - 600) * powerOfTwo(600);
    return (power.hi + power.lo) * powerOfTwo(whole);
}

} // namespace platform
