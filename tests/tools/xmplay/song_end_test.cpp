// xmplay's end of a song: its render stops where the song scan says, frame for frame, and the
// row marks of the status line.
#include <gtest/gtest.h>

#include <vector>

#include "music/audio_output.h"
#include "music/effect_codes.h"
#include "music/player.h"
#include "music/song_scan.h"
#include "tests/support/case_name.h"
#include "tests/support/xm_builder.h"
#include "tools/xmplay/song_end.h"
#include "tools/xmplay/xmplay.h"

namespace {

constexpr std::int32_t rate = 32000;
constexpr std::int64_t noLimit = INT64_MAX;

struct RenderCase {
    const char* name;
    std::vector<std::uint8_t> orders;
    std::vector<xm::Cell> firstRow; // row 2 of every pattern, two channels
    std::int32_t passes;
};

xm::Module module(const RenderCase& c) {
    xm::Module m;
    m.channels = 2;
    m.orders = c.orders;
    m.patterns.assign(3, xm::pattern(8));
    for (xm::Pattern& p : m.patterns) {
        p.cells.resize(16);
        for (std::size_t ch = 0; ch < c.firstRow.size(); ++ch)
            p.cells[4 + ch] = c.firstRow[ch];
    }
    return m;
}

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
    void TearDown() override { closeAudioOutput(); }
};

TEST_P(SongEndRender, StopsWhereTheScanEnds) {
    const RenderCase& c = GetParam();
    std::string error;
    const xm::SongPtr song = xm::load(xm::build(module(c)), &error);
    ASSERT_TRUE(song) << error;
    const SongScan scan = scanSong(*song, rate, c.passes, noLimit);
    ASSERT_TRUE(scan.ended);
    ASSERT_TRUE(openAudioOutput(rate, platform::WaveOutBackend::Offline));
    std::int64_t delivered = 0;
    const std::int64_t rendered =
        renderLoadedSong(*song, c.passes, noLimit, [&](std::span<const std::int16_t> pcm) {
            delivered += pcm.size() / 2;
            return true;
        });
    EXPECT_EQ(rendered, scan.frames);
    EXPECT_EQ(delivered, scan.frames);
}

TEST_P(SongEndRender, FrameLimitCutsTheRender) {
    const RenderCase& c = GetParam();
    const xm::SongPtr song = xm::load(xm::build(module(c)));
    ASSERT_TRUE(song);
    const std::int64_t limit = scanSong(*song, rate, c.passes, noLimit).frames / 2 + 1;
    ASSERT_TRUE(openAudioOutput(rate, platform::WaveOutBackend::Offline));
    EXPECT_EQ(renderLoadedSong(*song, c.passes, limit, [](std::span<const std::int16_t>) { return true; }),
              limit);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SongEndRender, ::testing::ValuesIn(renderCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(RowMarks, TheMarkInForceAtAFrame) {
    SongEndWatch watch;
    watch.marks.resize(4);
    EXPECT_EQ(rowMarkAt(watch, 100).row, 0);
    for (std::int32_t row = 0; row < 6; ++row) {
        watch.marks[static_cast<std::size_t>(row) % 4] = RowMark{row * 100, 0, 0, row};
        watch.rowTicks = row + 1;
    }
    EXPECT_EQ(rowMarkAt(watch, 550).row, 5);
    EXPECT_EQ(rowMarkAt(watch, 399).row, 3);
    EXPECT_EQ(rowMarkAt(watch, 300).row, 3);
    // Older than the ring keeps: the oldest mark kept.
    EXPECT_EQ(rowMarkAt(watch, 50).row, 2);
}

} // namespace
