// Tests of the committed module: it is what the generator makes, it loads through our loader as
// described, and it plays for 90 s to 3 minutes without clipping before it returns to its restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "music/module/module.h"
#include "music/parts/embedded_stream.h"
#include "music/parts/song.h"
#include "music/player/player.h"
#include "tests/support/song_render.h"
#include "tools/module/track.h"
#include "tools/module/xm_writer.h"

namespace {

// Reads the whole file as raw bytes. A missing or unopenable file yields an empty vector, which
// the callers treat as a failure.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the generator into a temporary file and compares the result byte for byte with the
// committed module. The test fails whenever the generator's output has changed and the committed
// file was not written again.
TEST(CommittedTrack, IsExactlyWhatTheGeneratorWritesNow) {
    const std::string fresh = std::string(TEST_TEMP_DIR) + "/fresh_track.xm";
    // Removes any leftover from an earlier run first, so a generator that exits 0 without writing
    // leaves an empty read here instead of a stale file that could match.
    std::remove(fresh.c_str());
    ASSERT_EQ(std::system((std::string(MAKE_MODULE_PATH) + " " + fresh).c_str()), 0);
    const std::vector<std::uint8_t> generated = readFile(fresh);
    const std::vector<std::uint8_t> committed = readFile(TRACK_XM_PATH);
    ASSERT_FALSE(generated.empty());
    // The size check gives a short message first. The whole-vector comparison below uses
    // EXPECT_TRUE so that a failure prints the hint instead of dumping both byte vectors.
    EXPECT_EQ(generated.size(), committed.size());
    EXPECT_TRUE(generated == committed) << "resources/track.xm is stale: run make_module resources/track.xm";
    std::remove(fresh.c_str());
}

TEST(CommittedTrack, StaysUnder200KiB) {
    // Strictly below 200 × 1024 = 204800 bytes.
    EXPECT_LT(readFile(TRACK_XM_PATH).size(), 200u * 1024u);
}

class LoadedTrack : public testing::Test {
  protected:
    // Builds the description in memory and loads the module the same way the intro does. A fatal
    // failure here skips the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(composeTrack(description, error)) << error;
        // The intro reads its module from the embedded "TRACK" resource, whatever the name.
        useResourceStreams();
        song = loadSong("track.xm", nullptr, &error);
        ASSERT_NE(song, nullptr) << error;
    }
    void TearDown() override { freeSong(song); }

    // The model the generator writes from; every test compares the loaded module against it field
    // by field.
    ModuleDescription description;
    Song* song = nullptr;
};

TEST_F(LoadedTrack, HasTheDescribedHeader) {
    EXPECT_EQ(song->module->channelCount, trackChannels);
    EXPECT_EQ(song->module->patternCount, static_cast<std::int32_t>(description.patterns.size()));
    EXPECT_EQ(song->module->instrumentCount, static_cast<std::int16_t>(description.instruments.size()));
    EXPECT_EQ(song->module->songLength, static_cast<std::int16_t>(description.orders.size()));
    EXPECT_EQ(song->module->restartPosition, description.restartPosition);
    EXPECT_EQ(song->module->defaultSpeed, trackSpeed);
    EXPECT_EQ(song->module->defaultBpm, trackBpm);
    // Only the linear-frequency bit is checked; other flag bits may be set.
    EXPECT_EQ(song->module->songFlags & linearFrequencyFlag, linearFrequencyFlag);
    for (std::size_t i = 0; i < description.orders.size(); ++i)
        EXPECT_EQ(song->module->orderTable[i], description.orders[i]) << "order " << i;
}

// Loaded cells are stored row by row. With 4 channels, row 2 channel 1 sits at index 2 × 4 + 1 =
// 9. A key-off in the description is stored by the loader as keyOffNote, so the expected note is
// translated before comparing.
TEST_F(LoadedTrack, HasTheDescribedCells) {
    ASSERT_EQ(song->module->patternCount, static_cast<std::int32_t>(description.patterns.size()));
    for (std::size_t p = 0; p < description.patterns.size(); ++p) {
        const ModulePattern& expected = description.patterns[p];
        const Pattern& loaded = song->module->patterns[p];
        // Fatal assertions stop at the first mismatch so one wrong pattern does not flood the
        // output.
        ASSERT_EQ(loaded.rows, expected.rows) << "pattern " << p;
        for (int row = 0; row < expected.rows; ++row) {
            for (int channel = 0; channel < expected.channels; ++channel) {
                const ModuleCell& want = expected.at(row, channel);
                const PatternCell& got =
                    loaded.cells[static_cast<std::size_t>(row * expected.channels + channel)];
                const std::uint8_t note = want.note == moduleKeyOff ? keyOffNote : want.note;
                ASSERT_EQ(got.note, note) << "pattern " << p << " row " << row << " channel " << channel;
                ASSERT_EQ(got.instrument, want.instrument) << "pattern " << p << " row " << row;
                ASSERT_EQ(got.volumeColumn, want.volumeColumn) << "pattern " << p << " row " << row;
                ASSERT_EQ(got.effectType, want.effectType) << "pattern " << p << " row " << row;
                ASSERT_EQ(got.effectParameter, want.effectParameter) << "pattern " << p << " row " << row;
            }
        }
    }
}

TEST_F(LoadedTrack, HasTheDescribedInstrumentsAndSamples) {
    ASSERT_EQ(song->module->instrumentCount, static_cast<std::int16_t>(description.instruments.size()));
    for (std::size_t i = 0; i < description.instruments.size(); ++i) {
        const ModuleInstrument& expected = description.instruments[i];
        const Instrument& loaded = song->module->instruments[i];
        ASSERT_EQ(loaded.sampleCount, static_cast<std::int32_t>(expected.samples.size())) << expected.name;
        EXPECT_EQ(loaded.volumePointCount, expected.volumeEnvelope.points.size()) << expected.name;
        EXPECT_EQ(loaded.panningPointCount, expected.panningEnvelope.points.size()) << expected.name;
        // The loader holds the fadeout at twice the described value, so 0x123 is expected as
        // 0x246.
        EXPECT_EQ(loaded.fadeout, static_cast<std::uint16_t>(expected.fadeout * 2)) << expected.name;
        EXPECT_EQ(loaded.vibratoDepth, expected.vibratoDepth) << expected.name;
        EXPECT_EQ(loaded.sampleMap, expected.sampleMap) << expected.name;
        for (std::size_t s = 0; s < expected.samples.size(); ++s) {
            const ModuleSample& want = expected.samples[s];
            const Sample& got = *loaded.samples[s];
            ASSERT_EQ(got.length, want.pcm.size()) << want.name;
            // Maps the description's loop kind onto the loader's loop mode. Any kind other than
            // Forward or PingPong is expected as LoopNone.
            const std::uint8_t mode = want.loop == ModuleLoop::Forward    ? LoopForward
                                      : want.loop == ModuleLoop::PingPong ? LoopPingPong
                                                                          : LoopNone;
            EXPECT_EQ(got.loopMode, mode) << want.name;
            // Loop bounds are compared only for looped samples; for an unlooped one, the loader's
            // loop fields are not checked.
            if (want.loop != ModuleLoop::None) {
                EXPECT_EQ(got.loopStart, want.loopStart) << want.name;
                EXPECT_EQ(got.loopLength, want.loopLength) << want.name;
            }
            EXPECT_EQ(got.volume, want.volume) << want.name;
            EXPECT_EQ(got.panning, want.panning) << want.name;
            EXPECT_EQ(got.relativeNote, want.relativeNote) << want.name;
            // The loop guard overwrote one element past the loop; it sits at or beyond `length`
            // for every sample here, whose loops all run to the end.
            for (std::size_t k = 0; k < want.pcm.size(); ++k)
                ASSERT_EQ(got.data[k], want.pcm[k]) << want.name << " element " << k;
        }
    }
}

// Renders for at most 200 s. The stop callback runs with the play state and the frames rendered so
// far. It marks the last order once it is reached and stops at the first later visit to the
// restart order, so loopFrame measures one full pass. If the restart order is the last order, both
// conditions hold in the same call.
TEST(TrackPlayback, LastsNinetySecondsToThreeMinutesAndRarelyClips) {
    const std::vector<std::uint8_t> bytes = readFile(TRACK_XM_PATH);
    ASSERT_FALSE(bytes.empty());
    RenderOptions options;
    options.seconds = 200.0;
    bool reachedEnd = false;
    std::int64_t loopFrame = -1;
    std::int32_t restart = -1;
    std::int32_t lastOrder = -1;
    options.stop = [&](const PlayState& play, std::int64_t frames) {
        restart = play.module->restartPosition;
        lastOrder = play.module->songLength - 1;
        if (play.orderPosition == lastOrder) reachedEnd = true;
        if (reachedEnd && play.orderPosition == restart) {
            loopFrame = frames;
            return true;
        }
        return false;
    };
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderSongBytes(bytes, options, pcm, error)) << error;
    // Still −1 if the 200 s ran out before the song wrapped around.
    ASSERT_GE(loopFrame, 0) << "the song never came back to its restart position";
    // Frames divided by the sample rate. At 32000 frames per second, 4,800,000 frames give 150 s.
    const double seconds = static_cast<double>(loopFrame) / options.rate;
    EXPECT_GE(seconds, 90.0);
    EXPECT_LE(seconds, 180.0);

    // A sample counts as clipped only when it sits exactly at an int16 limit; up to 16 are
    // tolerated. The peak must exceed 8000, about a quarter of full scale, so a near-silent mix
    // fails too.
    std::size_t clipped = 0;
    int peak = 0;
    for (std::int16_t value : pcm) {
        peak = std::max(peak, std::abs(static_cast<int>(value)));
        if (value == 32767 || value == -32768) ++clipped;
    }
    EXPECT_LE(clipped, 16u);
    EXPECT_GT(peak, 8000) << "the track plays far too quietly";
}

} // namespace
