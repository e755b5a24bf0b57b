// The song scan on small built songs: the dry run must stop where the song comes round again, and
// the replay engine's own row ticks must come round at the same frame.
#include <gtest/gtest.h>

#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/song_scan.h"
#include "music/parts/song.h"
#include "music/player/channel.h"
#include "music/player/player.h"
#include "music/player/replay.h"
#include "tests/support/case_name.h"
#include "tests/support/xm_builder.h"

namespace {

constexpr std::int32_t rate = 32000;
constexpr std::int64_t framesPerTick125 = 640;           // 125 BPM at 32000 Hz
constexpr std::int64_t rowFrames = 6 * framesPerTick125; // speed 6
constexpr std::int64_t noLimit = INT64_MAX;
constexpr std::uint16_t channels = 2;

struct FlowCell {
    std::uint16_t row;
    std::uint8_t channel;
    Effect effect;
    std::uint8_t parameter;
};

xm::Pattern pattern(std::uint16_t rows, std::initializer_list<FlowCell> effects = {}) {
    xm::Pattern p;
    p.rows = rows;
    p.cells.resize(static_cast<std::size_t>(rows) * channels);
    for (const FlowCell& e : effects) {
        xm::Cell& cell = p.cells[static_cast<std::size_t>(e.row) * channels + e.channel];
        cell.effect = effectCode(e.effect);
        cell.parameter = e.parameter;
    }
    return p;
}

xm::Module module(std::vector<std::uint8_t> orders, std::vector<xm::Pattern> patterns,
                  std::uint16_t restart = 0) {
    xm::Module m;
    m.channels = channels;
    m.orders = std::move(orders);
    m.patterns = std::move(patterns);
    m.restartPosition = restart;
    return m;
}

struct EndCase {
    const char* name;
    xm::Module module;
    std::int32_t passes;
    std::int64_t frames; // worked out by hand from the rows and their ticks
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name << ", " << c.passes << " passes";
}

std::vector<EndCase> endCases() {
    const std::vector<xm::Pattern> three{pattern(8), pattern(8), pattern(8)};
    return {
        {"plain end back to order 0", module({0, 1, 2}, three), 1, 24 * rowFrames},
        {"plain end, two passes", module({0, 1, 2}, three), 2, 48 * rowFrames},
        {"restart position 1", module({0, 1, 2}, three, 1), 1, 24 * rowFrames},
        // The second pass starts at the restart position: orders 1 and 2 only.
        {"restart position 1, three passes", module({0, 1, 2}, three, 1), 3, (24 + 16 + 16) * rowFrames},
        {"backward jump B01 on row 3 of order 2",
         module({0, 1, 2}, {pattern(8), pattern(8), pattern(8, {{3, 1, Effect::PositionJump, 0x01}})}), 1,
         20 * rowFrames},
        {"backward jump, two passes",
         module({0, 1, 2}, {pattern(8), pattern(8), pattern(8, {{3, 1, Effect::PositionJump, 0x01}})}), 2,
         (20 + 12) * rowFrames},
        // E60 on row 2 and E62 on row 5: rows 2 to 5 play three times; that is no end.
        {"pattern loop inside the song",
         module({0, 1},
                {pattern(8),
                 pattern(8, {{2, 0, Effect::Extended, extendedParameter(ExtendedEffect::PatternLoop, 0)},
                             {5, 0, Effect::Extended, extendedParameter(ExtendedEffect::PatternLoop, 2)}})}),
         1, (8 + 2 + 3 * 4 + 2) * rowFrames},
        {"pattern loop in the first pattern, two passes",
         module({0},
                {pattern(8, {{2, 0, Effect::Extended, extendedParameter(ExtendedEffect::PatternLoop, 0)},
                             {5, 0, Effect::Extended, extendedParameter(ExtendedEffect::PatternLoop, 2)}})}),
         2, 2 * 16 * rowFrames},
        {"B00 jumps to its own order position",
         module({0}, {pattern(8, {{3, 0, Effect::PositionJump, 0x00}})}), 1, 4 * rowFrames},
        {"B00 to itself, two passes", module({0}, {pattern(8, {{3, 0, Effect::PositionJump, 0x00}})}), 2,
         8 * rowFrames},
        // D04 on row 2 goes to row 4 of order 1; the end of the list comes back to order 0, row 0.
        {"pattern break skips rows",
         module({0, 1}, {pattern(8, {{2, 1, Effect::PatternBreak, 0x04}}), pattern(8)}), 1,
         (3 + 4) * rowFrames},
        // Speed 3 from row 1, then 64 BPM (1250 frames a tick) from row 2.
        {"speed and tempo changes",
         module({0}, {pattern(4, {{1, 0, Effect::SpeedTempo, 0x03}, {2, 1, Effect::SpeedTempo, 0x40}})}), 1,
         rowFrames + 3 * framesPerTick125 + 2 * 3 * 1250},
        // EE2 at speed 6 makes row 1 last 6 + 12 ticks.
        {"pattern delay",
         module({0},
                {pattern(4, {{1, 0, Effect::Extended, extendedParameter(ExtendedEffect::PatternDelay, 2)}})}),
         1, 3 * rowFrames + 18 * framesPerTick125},
        // F00: every tick is a row tick.
        {"speed 0", module({0}, {pattern(4, {{0, 0, Effect::SpeedTempo, 0x00}})}), 1, 4 * framesPerTick125},
    };
}

class SongEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SongEnd, DryRunStopsWhereTheSongComesRoundAgain) {
    const EndCase& c = GetParam();
    std::string error;
    const xm::ModulePtr song = xm::load(xm::build(c.module), &error);
    ASSERT_TRUE(song) << error;
    const SongScan scan = scanSong(*song, rate, c.passes, noLimit);
    EXPECT_TRUE(scan.ended);
    EXPECT_EQ(scan.frames, c.frames);
}

// The engine's own row ticks, watched as the scan watches its rows: the row a row tick is about
// to play, with the loop counts before it runs, ends the song at the same frame.
TEST_P(SongEnd, EngineRowTicksComeRoundAtTheSameFrame) {
    const EndCase& c = GetParam();
    std::string error;
    const xm::ModulePtr song = xm::load(xm::build(c.module), &error);
    ASSERT_TRUE(song) << error;
    PlayState play;
    startPlay(play, *song, rate, 1);
    PassCounter counter;
    counter.passesWanted = c.passes;
    std::vector<std::uint8_t> loopCounts(channels);
    std::int64_t frames = 0;
    for (std::int64_t ticks = 0; ticks < 100000; ++ticks) {
        if (play.tick == 0) {
            SongPosition upcoming = play;
            enterRow(*song, upcoming);
            for (std::size_t ch = 0; ch < channels; ++ch)
                loopCounts[ch] = static_cast<std::uint8_t>(play.channels[ch].loopCount);
            if (rowEndsSong(counter, upcoming.orderPosition, upcoming.row, loopCounts)) break;
        }
        replayTick(play);
        frames += play.samplesPerTick;
    }
    EXPECT_EQ(frames, c.frames);
}

// A song of no orders plays empty rows, whatever its patterns hold: one row, and it comes round.
TEST(SongEndNoOrders, OneSilentRow) {
    xm::Module m = module({0}, {pattern(8, {{0, 0, Effect::SpeedTempo, 0x02}})});
    m.songLength = 0;
    m.patterns[0].cells[0].note = 49;
    m.patterns[0].cells[0].instrument = 1;
    m.instruments = {xm::instrument({xm::sample8({100, 100, 100, 100})})};
    const xm::ModulePtr song = xm::load(xm::build(m));
    ASSERT_TRUE(song);
    const SongScan scan = scanSong(*song, rate, 1, noLimit);
    EXPECT_TRUE(scan.ended);
    EXPECT_EQ(scan.rows, 1);
    EXPECT_EQ(scan.frames, rowFrames); // the pattern's F02 is not played either
    PlayState play;
    startPlay(play, *song, rate, 1);
    for (int tick = 0; tick < 12; ++tick)
        replayTick(play);
    EXPECT_EQ(play.voices.voices[0].sample, nullptr);
}

TEST_P(SongEnd, FrameLimitStopsTheScan) {
    const EndCase& c = GetParam();
    const xm::ModulePtr song = xm::load(xm::build(c.module));
    ASSERT_TRUE(song);
    const std::int64_t limit = c.frames / 2 + 1;
    const SongScan scan = scanSong(*song, rate, c.passes, limit);
    EXPECT_FALSE(scan.ended);
    EXPECT_GE(scan.frames, limit);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SongEnd, ::testing::ValuesIn(endCases()),
                         [](const auto& info) { return caseName(info.param.name); });

// Loops on 16 channels, all back to row 0 and each one row longer than the last, count like an
// odometer: the loop counts never repeat within 16^16 rows, so only the row bound ends the pass.
TEST(SongEndBound, LoopsThatNeverComeRoundStopAtTheRowBound) {
    xm::Module m;
    m.channels = 16;
    m.speed = 1;
    xm::Pattern& p = m.patterns[0];
    p.rows = 32;
    p.cells.resize(32 * 16);
    for (std::uint8_t c = 0; c < 16; ++c) {
        p.cells[c] = xm::Cell{0, 0, 0, effectCode(Effect::Extended),
                              extendedParameter(ExtendedEffect::PatternLoop, 0)};
        p.cells[static_cast<std::size_t>(c + 1) * 16 + c] = xm::Cell{
            0, 0, 0, effectCode(Effect::Extended), extendedParameter(ExtendedEffect::PatternLoop, 15)};
    }
    const xm::ModulePtr song = xm::load(xm::build(m));
    ASSERT_TRUE(song);
    const SongScan scan = scanSong(*song, rate, 1, noLimit);
    EXPECT_TRUE(scan.ended);
    EXPECT_EQ(scan.rows, maxRowsPerPass);
    EXPECT_EQ(scan.frames, maxRowsPerPass * framesPerTick125);
}

TEST(PlayedRows, RowsInsideACountedLoopAreTheirOwnState) {
    PlayedRows played;
    const std::vector<std::uint8_t> idle{0, 0};
    const std::vector<std::uint8_t> looping{0, 2};
    EXPECT_FALSE(markPlayed(played, 3, 7, idle));
    EXPECT_TRUE(markPlayed(played, 3, 7, idle));
    EXPECT_FALSE(markPlayed(played, 3, 7, looping));
    EXPECT_TRUE(markPlayed(played, 3, 7, looping));
    EXPECT_FALSE(markPlayed(played, 3, 8, idle));
    EXPECT_FALSE(markPlayed(played, 4, 7, idle));
    clearPlayed(played);
    EXPECT_FALSE(markPlayed(played, 3, 7, idle));
    EXPECT_FALSE(markPlayed(played, 3, 7, looping));
}

TEST(PassCounter, EndsOnlyAfterTheWantedPasses) {
    PassCounter counter;
    counter.passesWanted = 2;
    const std::vector<std::uint8_t> none;
    EXPECT_FALSE(rowEndsSong(counter, 0, 0, none));
    EXPECT_FALSE(rowEndsSong(counter, 0, 1, none));
    EXPECT_FALSE(rowEndsSong(counter, 0, 0, none)); // second pass starts here
    EXPECT_EQ(counter.passesDone, 1);
    EXPECT_FALSE(rowEndsSong(counter, 0, 1, none));
    EXPECT_TRUE(rowEndsSong(counter, 0, 0, none));
}

} // namespace
