// Tests of the offline song renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/device/device.h"
#include "music/module/module.h"
#include "tests/support/song_render.h"
#include "tests/support/xm_builder.h"

namespace {

// A module whose first row plays a looped square wave on channel 0.
std::vector<std::uint8_t> toneModule() {
    std::vector<std::int8_t> pcm(64);
    // Sixty-four bytes, the first 32 at 100 and the rest at -100, make one cycle of a square wave.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = i < 32 ? 100 : -100;
    xm::Sample sample = xm::sample8(pcm);
    sample.type = 1;
    // A loop over all 64 bytes keeps the sample sounding after its end is reached.
    sample.loopLengthBytes = 64;
    xm::Module module = xm::withSample(sample);
    module.channels = 1;
    // The only cell is note 49 with instrument 1 on row 0, channel 0.
    module.patterns[0].cells = {{49, 1, 0, 0, 0}};
    return xm::build(module);
}

TEST(SongRender, PlaysTheModuleAfterTheDeviceLatency) {
    const std::vector<std::uint8_t> bytes = toneModule();
    RenderOptions options;
    options.seconds = 1.0;
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderSongBytes(bytes, options, pcm, error)) << error;
    // One second of stereo at 32000 Hz is 32000 frames of two samples each, 64000 in all.
    ASSERT_EQ(pcm.size(), 32000u * 2);
    // The first ring length (400 ms at 32000 Hz) is the device's silent start.
    const std::size_t latencyFrames = static_cast<std::size_t>(ringFramesFor(32000));
    // Silence is required only up to one block short of the ring length, and the peak below is
    // sought only from the full ring length on.
    for (std::size_t i = 0; i < 2 * latencyFrames - 2 * static_cast<std::size_t>(blockFramesFor(32000));
         ++i) {
        ASSERT_EQ(pcm[i], 0) << "sample " << i;
    }
    std::int32_t peak = 0;
    for (std::size_t i = 2 * latencyFrames; i < pcm.size(); ++i)
        peak = std::max<std::int32_t>(peak, std::abs(pcm[i]));
    // A peak above 3000 shows that the tone is heard once the latency has passed.
    EXPECT_GT(peak, 3000);
}

TEST(SongRender, StopCallbackEndsTheRenderAndSeesTheSong) {
    const std::vector<std::uint8_t> bytes = toneModule();
    RenderOptions options;
    options.seconds = 10.0;
    std::int32_t calls = 0;
    options.stop = [&](const PlayState& play, std::int64_t frames) {
        ++calls;
        EXPECT_EQ(play.module->channelCount, 1);
        // Called with the frames so far: 640, 1280, 1920, 2560, then 3200, where it returns true.
        return frames >= 3200;
    };
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderSongBytes(bytes, options, pcm, error)) << error;
    // The render stops at the 3200 frames the callback asked for, well short of the 10 seconds.
    EXPECT_EQ(pcm.size(), 2u * 3200);
    EXPECT_EQ(calls, 5); // blocks of 640 frames
}

TEST(SongRender, RefusesWhatIsNotAModule) {
    const std::vector<std::uint8_t> bytes(100, 7);
    RenderOptions options;
    std::vector<std::int16_t> pcm;
    std::string error;
    EXPECT_FALSE(renderSongBytes(bytes, options, pcm, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(pcm.empty());
    // Each pair is refused on its own: a rate of 0 or 200000 Hz, a negative length, or 1e9
    // seconds, and each refusal leaves pcm empty.
    for (const auto& [rate, seconds] :
         {std::pair{0, 1.0}, std::pair{200000, 1.0}, std::pair{32000, -1.0}, std::pair{32000, 1e9}}) {
        options.rate = rate;
        options.seconds = seconds;
        EXPECT_FALSE(renderSongBytes(toneModule(), options, pcm, error))
            << rate << " Hz, " << seconds << " s";
        EXPECT_TRUE(pcm.empty());
    }
    EXPECT_FALSE(renderSongFile("/nonexistent/file.xm", RenderOptions{}, pcm, error));
}

} // namespace
