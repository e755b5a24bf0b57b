// The whole chain from XM bytes to sound: a sine instrument played at four notes through the
// loader, the replay engine, the mixer and the offline device comes out at the notes' pitches.
// Set MUSIC_TEST_WAV to a path to keep the rendered sound as a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "music/wav_file.h"
#include "tests/support/song_render.h"
#include "tests/support/xm_builder.h"

namespace {

constexpr std::int32_t rate = 32000;
constexpr std::int32_t cycleElements = 64;
constexpr std::int32_t rowsPerNote = 8;
constexpr std::int32_t framesPerRow = 6 * 640; // speed 6 at 125 BPM
constexpr std::int32_t latencyFrames = 12800;  // the ring the device plays before the first block
constexpr std::uint8_t notes[] = {49, 53, 56, 61};

xm::Module sineModule() {
    std::vector<std::int16_t> sine(4 * cycleElements);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<std::int16_t>(
            std::lround(20000.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / cycleElements)));
    }
    xm::Sample sample = xm::sample16(sine);
    sample.type = 0x11;
    sample.loopLengthBytes = static_cast<std::uint32_t>(2 * sine.size());
    xm::Module module;
    module.channels = 1;
    module.patterns[0].rows = 4 * rowsPerNote;
    for (std::uint8_t note : notes) {
        module.patterns[0].cells.push_back({note, 1, 0, 0, 0});
        module.patterns[0].cells.resize(module.patterns[0].cells.size() + rowsPerNote - 1);
    }
    module.instruments = {xm::instrument({sample})};
    return module;
}

// Upward zero crossings per second of the left channel over [from, from + frames).
double pitchOf(const std::vector<std::int16_t>& pcm, std::int64_t from, std::int64_t frames) {
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::int64_t crossings = 0;
    for (std::int64_t f = from + 1; f < from + frames; ++f) {
        if (pcm[static_cast<std::size_t>(2 * (f - 1))] < 0 && pcm[static_cast<std::size_t>(2 * f)] >= 0) {
            if (first < 0) {
                first = f;
            } else {
                ++crossings;
            }
            last = f;
        }
    }
    return last > first ? static_cast<double>(crossings) * rate / static_cast<double>(last - first) : 0.0;
}

TEST(SongSound, SineNotesSoundAtTheirPitches) {
    const std::vector<std::uint8_t> bytes = xm::build(sineModule());
    RenderOptions options;
    options.rate = rate;
    options.seconds = static_cast<double>(latencyFrames + 4 * rowsPerNote * framesPerRow) / rate;
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderSongBytes(bytes, options, pcm, error)) << error;
    if (const char* path = std::getenv("MUSIC_TEST_WAV")) {
        ASSERT_TRUE(writeWav(path, pcm, rate, error)) << error;
    }
    for (std::int64_t f = 0; f < latencyFrames; ++f) {
        ASSERT_EQ(pcm[static_cast<std::size_t>(2 * f)], 0) << f;
    }
    for (std::size_t n = 0; n < std::size(notes); ++n) {
        const double expected = 8363.0 * std::pow(2.0, (notes[n] - 49) / 12.0) / cycleElements;
        // The middle of the note, away from the ramps at its edges.
        const std::int64_t start =
            latencyFrames + static_cast<std::int64_t>(n) * rowsPerNote * framesPerRow + framesPerRow;
        const double measured = pitchOf(pcm, start, (rowsPerNote - 2) * framesPerRow);
        EXPECT_NEAR(measured, expected, expected * 0.005) << "note " << int{notes[n]};
    }
}

} // namespace
