// The wave-out device on SDL's disk audio driver, which writes what it plays to a file in real time: a
// device whose file takes the sound plays on; one whose writes fail is reported lost, as an unplugged one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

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
