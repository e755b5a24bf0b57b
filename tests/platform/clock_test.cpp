// The tick count: a swappable clock whose value wraps with 32-bit arithmetic.
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {
std::uint32_t simulatedNow = 0;
std::uint32_t simulatedTicks() {
    return simulatedNow;
}
} // namespace

TEST(TickCount, FollowsAnInstalledClockUntilItIsRemoved) {
    platform::setTickSource(simulatedTicks);
    simulatedNow = 0xFFFFFFF0u;
    EXPECT_EQ(platform::tickCount(), 0xFFFFFFF0u);
    simulatedNow += 0x20u;
    EXPECT_EQ(platform::tickCount(), 0x10u);
    simulatedNow = 12345;
    platform::setTickSource(nullptr);
    EXPECT_NE(platform::tickCount(), simulatedNow);
}
