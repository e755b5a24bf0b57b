// Tests of the audio thread running for real: songs started and stopped from the main thread
// while the thread fills blocks (run under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <atomic>

#include "music/device/device.h"
#include "music/player/channel.h"
#include "music/parts/song.h"
#include "music/module/byte_stream.h"
#include "tests/support/xm_builder.h"

namespace {

std::atomic<int> ticks{0};
std::atomic<int> tornStates{0};
std::atomic<int> ticksOutsideBusy{0};

// Runs on the audio thread: a song is only ever ticked whole, linked and with its channels, and
// only inside a block, while mixerBusy is raised.
void checkingTick(Song& song) {
    ++ticks;
    const bool whole = song.active == 1 && song.channels && song.next != &song && song.channelCount == 2 &&
                       song.channels[1].voice == &audioOutput.voices[1];
    if (!whole) {
        ++tornStates;
    }
    if (audioOutput.mixerBusy != 1) {
        ++ticksOutsideBusy;
    }
    startVoice(0, song.instruments[0].samples[0]);
}

xm::SongPtr twoChannelSong() {
    xm::Module module;
    module.channels = 2;
    module.bpm = 255; // short ticks: several per block
    module.instruments = {xm::instrument({xm::sample8({10, 20, 30, 40})})};
    return xm::load(xm::build(module));
}

// Waits up to 5 s for `done`, polling every millisecond.
template <typename Condition> bool waitFor(Condition done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        platform::sleepMilliseconds(1);
    }
    return done();
}

TEST(AudioThread, StartAndStopASongAThousandTimesWhileBlocksAreFilled) {
    xm::SongPtr song = twoChannelSong();
    ASSERT_TRUE(song);
    song->tickHandler = checkingTick;
    useMemoryStreams();
    ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Silent));
    ticks = 0;
    tornStates = 0;
    ticksOutsideBusy = 0;
    int startsSeen = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(startSong(song.get()));
        startsSeen += song->active;
        if (i % 10 == 0) {
            platform::sleepMilliseconds(1);
        }
        ASSERT_TRUE(stopSong(song.get()));
        EXPECT_EQ(song->active, 0);
        EXPECT_EQ(audioOutput.voices[0].sample, nullptr);
    }
    // Let the thread fill a few blocks with the song playing so ticks are certain to happen.
    ASSERT_TRUE(startSong(song.get()));
    for (int i = 0; i < 2000 && ticks < 10; ++i) {
        platform::sleepMilliseconds(1);
    }
    ASSERT_TRUE(freeSong(song.release()));
    closeAudioOutput();
    EXPECT_EQ(startsSeen, 1000);
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(tornStates, 0);
    EXPECT_EQ(ticksOutsideBusy, 0);
    EXPECT_TRUE(listEmpty(playingSongs));
}

// The first tick holds its block open until the main thread has set out to stop the song, then
// lingers; the stop must wait for that block to end.
enum HoldPhase { NotTicked, InsideBlock, StopCalled, BlockEnded };
std::atomic<int> holdPhase{NotTicked};

void holdingTick(Song&) {
    int expected = NotTicked;
    if (!holdPhase.compare_exchange_strong(expected, InsideBlock)) {
        return;
    }
    waitFor([] { return holdPhase == StopCalled; });
    platform::sleepMilliseconds(30);
    holdPhase = BlockEnded;
}

TEST(AudioThread, SongOperationsWaitForTheBlockBeingFilled) {
    xm::SongPtr song = twoChannelSong();
    ASSERT_TRUE(song);
    song->tickHandler = holdingTick;
    holdPhase = NotTicked;
    useMemoryStreams();
    ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Silent));
    ASSERT_TRUE(startSong(song.get()));
    ASSERT_TRUE(waitFor([] { return holdPhase == InsideBlock; }));
    EXPECT_EQ(audioOutput.mixerBusy, 1) << "raised while the thread is inside a block";
    holdPhase = StopCalled;
    ASSERT_TRUE(stopSong(song.get()));
    EXPECT_EQ(holdPhase, BlockEnded) << "stopSong returned while the block was still being filled";
    closeAudioOutput();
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
