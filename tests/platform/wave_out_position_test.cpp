// Widening a device's 32-bit byte counter: a wrap near 2^32 counts on across it; a restart or a jitter
// backwards leaves the position where it was, and it follows the device's new value from there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/wave_out.h"

namespace {

struct Reading {
    std::uint32_t device;
    std::uint64_t position;
};

struct Case {
    std::string name;
    std::vector<Reading> readings;
};

constexpr std::uint64_t twoTo32 = std::uint64_t{1} << 32;

const Case cases[] = {
    {"forward", {{1000, 1000}, {1000, 1000}, {64000, 64000}}},
    {"a real wrap", {{0xFFFFF000, 0xFFFFF000}, {0x800, twoTo32 + 0x800}, {0x1800, twoTo32 + 0x1800}}},
    {"a wrap after a wrap",
     {{0xFFFFFF00, 0xFFFFFF00},
      {0x100, twoTo32 + 0x100},
      {0xFFFFFF00, 2 * twoTo32 - 0x100},
      {0x10, 2 * twoTo32 + 0x10}}},
    {"a restart on another device", {{5'000'000, 5'000'000}, {1000, 5'000'000}, {3000, 5'002'000}}},
    {"a restart from near 2^32 to far above 0",
     {{0xFFFFF000, 0xFFFFF000}, {0x2000000, 0xFFFFF000}, {0x2000100, 0xFFFFF100}}},
    {"a small jitter backwards", {{5000, 5000}, {4990, 5000}, {5010, 5020}}},
};

TEST(WidenDevicePosition, FollowsTheCounterAndNeverGoesBack) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WidenedPosition widened;
        for (const Reading& reading : c.readings) {
            EXPECT_EQ(platform::widenDevicePosition(widened, reading.device), reading.position)
                << "after the device said " << reading.device;
        }
    }
}

} // namespace
