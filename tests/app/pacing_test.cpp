// Frame pacing: a frame is due after more than 25 ms of 32-bit tick count, across the wrap too.
#include <gtest/gtest.h>

#include "app/intro_shell.h"

TEST(FrameDue, MoreThan25MillisecondsOfUnsignedDifference) {
    struct Case {
        std::uint32_t now, lastFrame;
        bool due;
    };
    const Case cases[] = {
        {0, 0, false},
        {25, 0, false},
        {26, 0, true},
        {1000, 975, false},
        {1000, 974, true},
        {500000, 100, true},
        // The tick count wraps past 2^32 between the two reads.
        {0x00000009u, 0xFFFFFFF0u, false},
        {0x0000000Au, 0xFFFFFFF0u, true},
        {0x00000000u, 0xFFFFFFE7u, false},
        {0x00000000u, 0xFFFFFFE6u, true},
        {0xFFFFFFFFu, 0xFFFFFFE6u, false},
        {0xFFFFFFFFu, 0xFFFFFFE5u, true},
        // A clock read just before the last frame's counts as a wrap all the way round.
        {99, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << ", last frame " << c.lastFrame);
        EXPECT_EQ(frameDue(c.now, c.lastFrame), c.due);
    }
}
