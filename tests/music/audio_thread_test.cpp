// Tests of the audio thread running for real: songs started and stopped from the main thread
// while the thread fills blocks (run under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <atomic>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"
#include "platform/thread.h"
#include "tests/support/xm_builder.h"

namespace {

xm::SongPtr twoChannelSong() {
    xm::Module module = xm::withSample(xm::sample8({10, 20, 30, 40}));
    module.channels = 2;
    module.bpm = 255; // short ticks: several per block
    module.patterns[0].cells = {xm::Cell{49, 1, 0, 0, 0}, xm::Cell{61, 1, 0, 0, 0}};
    return xm::loadSong(xm::build(module));
}

// Each start gives the song a new player on the output and each stop takes it off and frees it, while
// the thread renders blocks: a stop that did not wait for the block in progress would free a player
// the thread still renders (the sanitizer builds see it).
TEST(AudioThread, StartAndStopASongAThousandTimesWhileBlocksAreFilled) {
    xm::SongPtr song = twoChannelSong();
    ASSERT_TRUE(song);
    useMemoryStreams();
    ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Silent));
    int startsSeen = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(startSong(song.get()));
        startsSeen += song->active;
        if (i % 10 == 0) {
            platform::sleepMilliseconds(1);
        }
        ASSERT_TRUE(stopSong(song.get()));
        EXPECT_EQ(song->active, 0);
        EXPECT_FALSE(song->player);
    }
    // Let the thread fill a few blocks with the song playing.
    ASSERT_TRUE(startSong(song.get()));
    const Player& player = *song->player;
    for (int i = 0; i < 2000; ++i) {
        platform::sleepMilliseconds(1);
        std::lock_guard lock(song->player->mutex);
        if (player.state->watch.ticks >= 10) break;
    }
    {
        std::lock_guard lock(song->player->mutex);
        EXPECT_GE(player.state->watch.ticks, 10);
    }
    ASSERT_TRUE(freeSong(song.release()));
    closeAudioOutput();
    EXPECT_EQ(startsSeen, 1000);
    EXPECT_TRUE(listEmpty(playingSongs));
    EXPECT_EQ(audioOutput.mixerBusy, 0);
}

TEST(AudioThread, CloseWhileTheThreadRunsStopsItCleanly) {
    useMemoryStreams();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Silent));
        EXPECT_EQ(audioOutput.threadFinished, 0);
        platform::sleepMilliseconds(static_cast<std::uint32_t>(round % 3));
        closeAudioOutput();
        EXPECT_EQ(audioOutput.threadFinished, 1);
        EXPECT_FALSE(platform::threadRunning(audioOutput.thread));
    }
}

} // namespace
