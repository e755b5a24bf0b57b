// Progress lines: every update redrawn in place on a terminal and closed by one newline; elsewhere whole
// lines, one per tenth reached, nothing in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/progress_line.h"

namespace {

// What a caller writes: each due line framed by start() and end(), then finish().
std::string run(bool inPlace, const std::vector<double>& fractions) {
    platform::ProgressLine line(inPlace);
    std::string written;
    for (const double fraction : fractions) {
        if (line.due(fraction))
            written += line.start() + std::to_string(static_cast<int>(fraction * 100)) + line.end();
    }
    return written + line.finish();
}

TEST(ProgressLine, OffATerminalOneLinePerTenth) {
    struct Case {
        std::vector<double> fractions;
        std::string written;
    };
    const Case cases[] = {
        {{0.0, 0.05, 0.09, 0.1, 0.19, 0.5, 0.51, 1.0}, "0\n10\n50\n100\n"},
        // A tenth skipped over shows once; going back shows nothing; out-of-range fractions are clamped.
        {{0.35, 0.2, 0.39, 0.4, 1.5, 1.0}, "35\n40\n150\n"},
        {{-0.5, 0.0}, "-50\n"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(false, c.fractions), c.written);
}

TEST(ProgressLine, OnATerminalEveryUpdateRedrawsTheLine) {
    EXPECT_EQ(run(true, {0.0, 0.01, 0.02}), "\r0\x1b[K\r1\x1b[K\r2\x1b[K\n");
    EXPECT_EQ(run(true, {}), "");
    platform::ProgressLine line(true);
    EXPECT_TRUE(line.due(0.5));
    EXPECT_STREQ(line.finish(), "\n");
    EXPECT_STREQ(line.finish(), ""); // closed once
}

} // namespace
