// The audio output on the SDL backend's real device path, through SDL's dummy and disk drivers: Linux only.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"
#include "platform/thread.h"
#include "tarnwick/xm.h"
#include "tarnwick/xm_device.h"
#include "tests/support/sound_match.h"
#include "tests/support/xm_builder.h"

namespace {

TEST(AudioOutputLifecycle, SdlDeviceOnTheDummyDriverPlaysTheRing) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    useMemoryStreams();
    ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Device));
    // The dummy driver consumes in real time; wait until it has taken a few blocks.
    for (int i = 0; i < 500 && platform::waveOutPosition(audioOutput.waveOut) < 3 * 2560; ++i) {
        platform::sleepMilliseconds(2);
    }
    EXPECT_GE(platform::waveOutPosition(audioOutput.waveOut), 3u * 2560);
    closeAudioOutput();
}

// The library's device output on SDL's disk driver, which writes what it plays to a file in real time:
// pausing and resuming loses and repeats no sample. The file holds the ring's silent start, the song up
// to the pause, the pause's silence, then the rest of the song, which must equal a pull render.
TEST(XmApiDevice, PausingLosesAndRepeatsNoSample) {
    constexpr std::int32_t rate = 32000;
    // A looped sample that never crosses zero, so the song's sound has no silent sample of its own.
    std::vector<std::int8_t> pcm(50);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int8_t>(20 + i);
    xm::Sample sample = xm::sample8(pcm);
    sample.type = 1;
    sample.loopLengthBytes = static_cast<std::uint32_t>(pcm.size());
    xm::Module module = xm::withSample(sample);
    module.patterns = {xm::pattern(12, {{49, 1, 0, 0, 0}})};
    const std::vector<std::uint8_t> bytes = xm::build(module);
    TxmModule* loaded = nullptr;
    ASSERT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &loaded, nullptr, 0), TxmOk);

    TxmPlayer* song = nullptr;
    ASSERT_EQ(txmCreatePlayer(loaded, rate, 1, &song), TxmOk);
    std::vector<std::int16_t> rendered(2 * 2 * rate);
    const std::int32_t frames = txmRender(song, rendered.data(), 2 * rate);
    ASSERT_GT(frames, rate / 2);
    rendered.resize(2 * static_cast<std::size_t>(frames));
    rendered.erase(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(silentLead(rendered)));
    ASSERT_TRUE(std::none_of(rendered.begin(), rendered.end(), [](std::int16_t v) { return v == 0; }));

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("xm_api_pause_" + std::to_string(getpid()) + ".raw");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_EQ(txmRestart(song), TxmOk);
    TxmDevice* device = nullptr;
    ASSERT_EQ(txmOpenDevice(rate, nullptr, &device), TxmOk) << txmDeviceErrorText();
    ASSERT_EQ(txmAttachPlayer(device, song), TxmOk);
    const auto heard = [song] {
        TxmPosition position{};
        EXPECT_EQ(txmGetPosition(song, &position), TxmOk);
        return position;
    };
    const auto within5Seconds = [](auto done) {
        for (int i = 0; i < 500 && !done(); ++i)
            platform::sleepMilliseconds(10);
        return done();
    };
    EXPECT_TRUE(within5Seconds([&] { return heard().frame > rate / 4; }));
    ASSERT_EQ(txmSetDevicePaused(device, 1), TxmOk);
    platform::sleepMilliseconds(300);
    ASSERT_EQ(txmSetDevicePaused(device, 0), TxmOk);
    EXPECT_TRUE(within5Seconds([&] { return heard().ended == 1; }));
    // The driver writes a buffer after the callback has taken it: once the device has played a second
    // more, the song's last samples are in the file.
    platform::sleepMilliseconds(1000);
    EXPECT_EQ(txmCloseDevice(device), TxmOk);
    EXPECT_EQ(txmFreePlayer(song), TxmOk);
    EXPECT_EQ(txmFreeModule(loaded), TxmOk);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<std::int16_t> written = readSoundSamples(file.string());
    std::filesystem::remove(file);
    written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(silentLead(written)));
    const auto pause = std::find(written.begin(), written.end(), std::int16_t{0});
    const auto resume = std::find_if(pause, written.end(), [](std::int16_t v) { return v != 0; });
    const auto before = static_cast<std::size_t>(pause - written.begin());
    ASSERT_LT(before, rendered.size());
    EXPECT_GE(resume - pause, 2 * rate / 10) << "the pause left less than 100 ms of silence";
    ASSERT_GE(static_cast<std::size_t>(written.end() - resume), rendered.size() - before);
    EXPECT_TRUE(std::equal(written.begin(), pause, rendered.begin()));
    EXPECT_TRUE(std::equal(rendered.begin() + static_cast<std::ptrdiff_t>(before), rendered.end(), resume));
    // Then the song has ended: silence.
    const auto end = resume + static_cast<std::ptrdiff_t>(rendered.size() - before);
    EXPECT_TRUE(std::all_of(end, written.end(), [](std::int16_t v) { return v == 0; }));
}

} // namespace
