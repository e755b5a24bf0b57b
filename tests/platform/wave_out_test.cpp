// The wave-out device on SDL's disk audio driver, which writes what it plays to a file in real time: a
// device whose file takes the sound plays on; one whose writes fail is reported lost, as an unplugged one;
// a paused one writes silence and then goes on from the byte it stopped at. The silent backend's clock
// stands still while paused.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/thread.h"
#include "platform/wave_out.h"

namespace {

constexpr std::int32_t rate = 32000;
constexpr std::uint32_t ringBytes = 4 * 4096;

class DiskWaveOut : public ::testing::Test {
  protected:
    void SetUp() override { SDL_SetHint(SDL_HINT_AUDIODRIVER, "disk"); }
    void TearDown() override {
        platform::waveOutClose(device);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Opens the device writing to `file` and starts the ring.
    void play(const char* file) {
        setenv("SDL_DISKAUDIOFILE", file, 1);
        ASSERT_TRUE(platform::waveOutOpen(device, platform::WaveOutBackend::Device, rate));
        platform::waveOutPlay(device, ring.data(), ringBytes);
    }

    // Polls for up to 5 s until `done` holds.
    template <typename Condition> bool within5Seconds(Condition done) {
        for (int i = 0; i < 2500 && !done(); ++i)
            platform::sleepMilliseconds(2);
        return done();
    }

    platform::WaveOut device;
    std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(ringBytes, 0);
};

TEST_F(DiskWaveOut, ADeviceThatTakesTheSoundPlaysOn) {
    play("/dev/null");
    EXPECT_TRUE(within5Seconds([&] { return platform::waveOutPosition(device) >= 2 * ringBytes; }));
    EXPECT_FALSE(platform::waveOutLost(device));
}

TEST_F(DiskWaveOut, ADeviceWhoseWritesFailIsLost) {
    play("/dev/full");
    EXPECT_TRUE(within5Seconds([&] { return platform::waveOutLost(device); }));
}

TEST_F(DiskWaveOut, APausedDeviceGoesOnFromTheSampleItStoppedAt) {
    // Every sample of the ring differs from its neighbours and from silence, so a lost or repeated
    // sample shows, and the pause's silence stands apart from the ring's sound.
    for (std::size_t i = 0; i < ringBytes / 2; ++i) {
        const auto value = static_cast<std::int16_t>(1 + i);
        std::memcpy(ring.data() + 2 * i, &value, 2);
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("wave_out_pause_" + std::to_string(getpid()) + ".raw");
    play(file.c_str());
    ASSERT_TRUE(within5Seconds([&] { return platform::waveOutPosition(device) >= ringBytes / 2; }));
    platform::waveOutPause(device, true);
    platform::waveOutPause(device, true);
    const std::uint64_t held = platform::waveOutPosition(device);
    platform::sleepMilliseconds(300);
    EXPECT_EQ(platform::waveOutPosition(device), held);
    platform::waveOutPause(device, false);
    ASSERT_TRUE(within5Seconds([&] { return platform::waveOutPosition(device) >= held + 3 * ringBytes; }));
    platform::waveOutClose(device);

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    std::vector<std::int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    // What was written is the ring from its start, a stretch of silence, then the ring from where it
    // stopped, on and on.
    std::size_t silence = 0;
    std::size_t sound = 0;
    for (const std::int16_t sample : written) {
        if (sample == 0) {
            ++silence;
            continue;
        }
        ASSERT_EQ(sample, static_cast<std::int16_t>(1 + sound % (ringBytes / 2))) << "sample " << sound;
        ++sound;
    }
    EXPECT_GE(sound * 2, held + 3 * ringBytes);
    EXPECT_GE(silence * 2, rate * 4 / 10); // at least 100 ms of the 300 ms pause
}

TEST(WaveOutPause, TheSilentClockStandsStillWhilePaused) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> ring(ringBytes, 0);
    platform::WaveOut device;
    ASSERT_TRUE(platform::waveOutOpen(device, platform::WaveOutBackend::Silent, rate));
    platform::waveOutPause(device, true); // not playing yet: nothing to pause
    platform::waveOutPlay(device, ring.data(), ringBytes);
    platform::sleepMilliseconds(50);
    platform::waveOutPause(device, true);
    const std::uint64_t held = platform::waveOutPosition(device);
    EXPECT_GT(held, 0u);
    platform::sleepMilliseconds(300);
    EXPECT_EQ(platform::waveOutPosition(device), held);
    platform::waveOutPause(device, true);
    EXPECT_EQ(platform::waveOutPosition(device), held);
    const Clock::time_point resumed = Clock::now();
    platform::waveOutPause(device, false);
    platform::waveOutPause(device, false);
    platform::sleepMilliseconds(100);
    const std::uint64_t after = platform::waveOutPosition(device);
    const double playedSeconds = std::chrono::duration<double>(Clock::now() - resumed).count();
    EXPECT_GT(after, held);
    // The 300 ms of pause are not in it.
    EXPECT_LE(after - held, static_cast<std::uint64_t>(playedSeconds * rate + 1) * 4);
    // Playing again starts the clock afresh, un-paused.
    platform::waveOutPause(device, true);
    platform::waveOutPlay(device, ring.data(), ringBytes);
    EXPECT_LT(platform::waveOutPosition(device), held);
    platform::sleepMilliseconds(20);
    EXPECT_GT(platform::waveOutPosition(device), 0u);
    platform::waveOutClose(device);
}

TEST(WaveOutPause, OfflineMovesOnlyWhenAdvanced) {
    std::vector<std::uint8_t> ring(ringBytes, 0);
    platform::WaveOut device;
    ASSERT_TRUE(platform::waveOutOpen(device, platform::WaveOutBackend::Offline, rate));
    platform::waveOutPlay(device, ring.data(), ringBytes);
    platform::waveOutPause(device, true);
    platform::waveOutAdvance(device, 400, nullptr);
    EXPECT_EQ(platform::waveOutPosition(device), 400u);
    platform::waveOutClose(device);
}

TEST(WaveOutLost, NeverOnTheSilentAndOfflineBackends) {
    std::vector<std::uint8_t> ring(ringBytes, 0);
    for (const auto backend : {platform::WaveOutBackend::Silent, platform::WaveOutBackend::Offline}) {
        platform::WaveOut device;
        ASSERT_TRUE(platform::waveOutOpen(device, backend, rate));
        platform::waveOutPlay(device, ring.data(), ringBytes);
        EXPECT_FALSE(platform::waveOutLost(device));
        platform::waveOutClose(device);
    }
}

} // namespace
