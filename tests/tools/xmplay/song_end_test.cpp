// xmplay's end of a song: its render stops where the song scan says, frame for frame, and the
// row marks that place the position.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/song_scan.h"
#include "music/parts/song.h"
#include "music/player/player.h"
#include "music/player/song_end_watch.h"
#include "tests/support/case_name.h"
#include "tests/support/xm_builder.h"
#include "tools/xmplay/xmplay.h"

namespace {

namespace fs = std::filesystem;

// One sample rate serves both the render (passed as --rate) and the scan, so the two frame counts
// are in the same unit.
constexpr std::int32_t rate = 32000;
constexpr std::int64_t noLimit = INT64_MAX;

// One song shape per case: the order list, the cells placed on row 2 of every pattern, and the
// number of passes given both to xmplay's --loops and to scanSong.
struct RenderCase {
    const char* name;
    std::vector<std::uint8_t> orders;
    std::vector<xm::Cell> firstRow; // row 2 of every pattern, two channels
    std::int32_t passes;
};

// Every pattern gets the same row 2, so each flow effect fires in every pattern the order list
// plays.
xm::Module module(const RenderCase& c) {
    xm::Module m;
    m.channels = 2;
    m.orders = c.orders;
    // There are always three patterns of 8 rows, whatever the order list holds, and every case
    // orders only patterns 0 to 2.
    m.patterns.assign(3, xm::pattern(8));
    for (xm::Pattern& p : m.patterns) {
        // 16 cells are 8 rows of 2 channels, row by row, so index 4 + ch is row 2, channel ch.
        p.cells.resize(16);
        for (std::size_t ch = 0; ch < c.firstRow.size(); ++ch)
            p.cells[4 + ch] = c.firstRow[ch];
    }
    return m;
}

// A cell with zero note, instrument and volume, carrying only the effect code and its parameter.
constexpr xm::Cell flowCell(Effect effect, std::uint8_t parameter) {
    return xm::Cell{0, 0, 0, effectCode(effect), parameter};
}

const RenderCase renderCases[] = {
    {"plain end", {0, 1, 2}, {}, 2},
    {"backward jump", {0, 1, 2}, {flowCell(Effect::PositionJump, 1)}, 2},
    {"pattern loop and tempo",
     {0, 1},
     {flowCell(Effect::Extended, extendedParameter(ExtendedEffect::PatternLoop, 2)),
      flowCell(Effect::SpeedTempo, 0x50)},
     1},
    {"pattern delay and break",
     {0, 1, 2},
     {flowCell(Effect::Extended, extendedParameter(ExtendedEffect::PatternDelay, 3)),
      flowCell(Effect::PatternBreak, 0x05)},
     1},
};

class SongEndRender : public ::testing::TestWithParam<RenderCase> {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time apart; each
        // case rewrites the file in SetUp and removes it in TearDown.
        path = fs::path(::testing::TempDir()) / ("xmplay_song_end_" + std::to_string(getpid()) + ".xm");
        const std::vector<std::uint8_t> bytes = xm::build(module(GetParam()));
        // The temporary stream flushes and closes at the end of the statement, before any test
        // body runs xmplay on the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove(path); }

    // Frames xmplay renders to standard output with these options before the file.
    std::int64_t renderedFrames(std::vector<std::string> args) {
        args.push_back(path.string());
        std::ostringstream out;
        std::ostringstream err;
        // EXPECT rather than ASSERT, because the method returns a value; xmplay's standard error
        // shows on failure.
        EXPECT_EQ(runXmplay(args, out, err), exitSuccess) << err.str();
        // Four bytes a frame: for example, 128000 bytes of output count as 32000 frames, one
        // second at `rate`.
        return static_cast<std::int64_t>(out.str().size() / 4);
    }

    std::int64_t scannedFrames() {
        // The scan loads the same builder output from memory, so it reads the bytes xmplay read
        // from the file.
        const xm::ModulePtr song = xm::load(xm::build(module(GetParam())));
        EXPECT_TRUE(song);
        const SongScan scan = scanSong(*song, rate, GetParam().passes, noLimit);
        EXPECT_TRUE(scan.ended);
        return scan.frames;
    }

    fs::path path;
};

TEST_P(SongEndRender, StopsWhereTheScanEnds) {
    const std::string passes = std::to_string(GetParam().passes);
    EXPECT_EQ(renderedFrames({"--stdout", "--loops", passes, "--rate", std::to_string(rate)}),
              scannedFrames());
}

TEST_P(SongEndRender, SecondsCutTheRender) {
    // half is one frame past the midpoint, e.g. 64000 scanned frames give 32001, and
    // std::to_string writes 32001 / 32000 with six decimals as "1.000031"; xmplay must turn that
    // back into exactly 32001 frames.
    const std::int64_t half = scannedFrames() / 2 + 1;
    const std::string seconds = std::to_string(static_cast<double>(half) / rate);
    EXPECT_EQ(renderedFrames({"--stdout", "--loops", std::to_string(GetParam().passes), "--rate",
                              std::to_string(rate), "--seconds", seconds}),
              half);
}

// caseName turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Fixtures, SongEndRender, ::testing::ValuesIn(renderCases),
                         [](const auto& info) { return caseName(info.param.name); });

// tickMarkAt gives the latest mark whose frame is at or before the one asked for: 550 lies after
// row 5's frame 500, and 399 lies before row 4's frame 400.
TEST(TickMarks, TheMarkInForceAtAFrame) {
    SongEndWatch watch;
    // Four slots: of the six marks made below, the first two (rows 0 and 1) are overwritten.
    watch.marks.resize(4);
    // With no mark made yet, the row is 0.
    EXPECT_EQ(tickMarkAt(watch, 100).row, 0);
    for (std::int32_t row = 0; row < 6; ++row) {
        // Each mark's first field is its frame, row × 100, and its fourth is the row; the other
        // fields are the same for every mark.
        markTick(watch, TickMark{row * 100, 0, 0, row, 0, 6, 125, true});
    }
    EXPECT_EQ(tickMarkAt(watch, 550).row, 5);
    EXPECT_EQ(tickMarkAt(watch, 399).row, 3);
    EXPECT_EQ(tickMarkAt(watch, 300).row, 3);
    // Older than the ring keeps: the oldest mark kept.
    EXPECT_EQ(tickMarkAt(watch, 50).row, 2);
}

} // namespace
