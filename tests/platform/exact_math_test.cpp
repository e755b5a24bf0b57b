// Our own sine and 2^x: correctly rounded values (worked out in exact arithmetic), including arguments
// where a C library's result is one ulp off, and the edges of their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/exact_math.h"

namespace {

struct Exact {
    double argument;
    double value;
};

TEST(ExactMath, SinIsCorrectlyRounded) {
    // The last two are near-halfway cases that glibc 2.36 rounds the wrong way.
    constexpr Exact cases[] = {{0.0, 0.0},
                               {1.0, 0x1.aed548f090ceep-1},
                               {3.0, 0x1.210386db6d55bp-3},
                               {1000.5, 0x1.fd948c50a7a0dp-1},
                               {-0x1.8fcb39e279d96p+6, 0x1.19a8ab9d00625p-1},
                               {-0x1.8e82fec56d412p+6, 0x1.92076dd279ec7p-1}};
    for (const Exact& c : cases) {
        EXPECT_EQ(platform::exactSin(c.argument), c.value) << std::hexfloat << c.argument;
        EXPECT_EQ(platform::exactSin(-c.argument), -c.value) << std::hexfloat << -c.argument;
    }
}

TEST(ExactMath, SinOutsideItsRangeIsZero) {
    EXPECT_EQ(platform::exactSin(0x1p21), 0.0);
    EXPECT_EQ(platform::exactSin(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(platform::exactSin(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(ExactMath, Exp2IsCorrectlyRounded) {
    // The last is a near-halfway case that glibc 2.36's pow rounds the wrong way.
    constexpr Exact cases[] = {{0.5, 0x1.6a09e667f3bcdp+0},
                               {-0.25, 0x1.ae89f995ad3adp-1},
                               {0.1, 0x1.125fbee250664p+0},
                               {-67562 * 0.0013020833721384406, 0x1.052226cf56e2cp-88}};
    for (const Exact& c : cases)
        EXPECT_EQ(platform::exactExp2(c.argument), c.value) << std::hexfloat << c.argument;
}

TEST(ExactMath, Exp2OfWholeNumbersIsExactDownToSubnormalsAndSaturatesBeyond) {
    for (int k = -1074; k <= 1023; ++k)
        EXPECT_EQ(platform::exactExp2(k), std::ldexp(1.0, k)) << k;
    EXPECT_EQ(platform::exactExp2(1024.5), std::numeric_limits<double>::infinity());
    EXPECT_EQ(platform::exactExp2(-1076.0), 0.0);
    EXPECT_TRUE(std::isnan(platform::exactExp2(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
