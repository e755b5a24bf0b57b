// The audio output on the SDL backend's real device path, through SDL's dummy driver: Linux only.
#include <gtest/gtest.h>

#include <SDL.h>

#include "music/audio_output.h"
#include "music/resource_stream.h"
#include "platform/thread.h"

namespace {

TEST(AudioOutputLifecycle, SdlDeviceOnTheDummyDriverPlaysTheRing) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    useMemoryStreams();
    ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Device));
    // The dummy driver consumes in real time; wait until it has taken a few blocks.
    for (int i = 0; i < 500 && platform::waveOutPosition(audioOutput.device) < 3 * 2560; ++i) {
        platform::sleepMilliseconds(2);
    }
    EXPECT_GE(platform::waveOutPosition(audioOutput.device), 3u * 2560);
    closeAudioOutput();
}

} // namespace
