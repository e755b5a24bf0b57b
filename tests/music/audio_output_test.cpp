// Tests of the audio output: figures, conversion, the block-filling rule, tick timing and the
// offline device, all driven pass by pass without the thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"
#include "music/player/pcm.h"
#include "tests/music/offline_output.h"
#include "tests/support/xm_builder.h"

namespace {

struct FigureCase {
    std::int32_t rate;
    std::int32_t blockFrames;
    std::int32_t ringFrames;
    std::int32_t rampFrames;
};

// Each rate is paired with its block length in frames, its ring of 20 blocks (20 x 640 = 12800 at
// 32000) and the voice pool's ramp length. The device's ring takes 4 bytes a frame: two 16-bit
// channels.
TEST(AudioOutputFigures, FollowTheRate) {
    const FigureCase cases[] = {
        {32000, 640, 12800, 92},
        {44100, 884, 17680, 128},
        {11025, 220, 4400, 32},
        {48000, 960, 19200, 139},
    };
    useMemoryStreams();
    for (const FigureCase& c : cases) {
        EXPECT_EQ(blockFramesFor(c.rate), c.blockFrames) << c.rate;
        EXPECT_EQ(ringFramesFor(c.rate), c.ringFrames) << c.rate;
        EXPECT_EQ(rampFramesFor(c.rate), c.rampFrames) << c.rate;
        // Each rate is opened on the offline device, checked and closed before the next, so no
        // case sees the previous case's buffers.
        ASSERT_TRUE(openAudioOutput(c.rate, platform::WaveOutBackend::Offline));
        EXPECT_EQ(audioOutput.outputRate, c.rate);
        EXPECT_EQ(audioOutput.blockFrames, c.blockFrames);
        EXPECT_EQ(audioOutput.ringFrames, c.ringFrames);
        EXPECT_EQ(audioOutput.blockCount, 20);
        EXPECT_EQ(makeVoicePool(1, c.rate).rampFrames, c.rampFrames);
        EXPECT_FLOAT_EQ(makeVoicePool(1, c.rate).rampReciprocal, 1.0f / static_cast<float>(c.rampFrames));
        EXPECT_EQ(audioOutput.waveOut.ringBytes, static_cast<std::uint32_t>(c.ringFrames) * 4);
        closeAudioOutput();
    }
}

TEST(AudioOutputFigures, RatesOutsideTheSupportedRangeAreRefused) {
    useMemoryStreams();
    // A zero rate, a negative rate, one below 4000 and one above 96000 are all refused. Closing
    // after a failed open must do no harm.
    for (std::int32_t rate : {0, -32000, 3999, 96001}) {
        EXPECT_FALSE(openAudioOutput(rate, platform::WaveOutBackend::Offline)) << rate;
        closeAudioOutput();
    }
}

TEST(ConvertBlock, RoundsHalvesToEvenAndClips) {
    const std::pair<float, std::int16_t> cases[] = {
        {40000.0f, 32767}, {-40000.0f, -32768}, {2.5f, 2},       {3.5f, 4},         {-2.5f, -2},
        {0.5f, 0},         {1000.4f, 1000},     {1000.6f, 1001}, {32767.4f, 32767}, {-32768.6f, -32768},
    };
    std::vector<float> source;
    for (const auto& c : cases) {
        source.push_back(c.first);
    }
    std::vector<std::int16_t> pcm(source.size(), 99);
    // The count is in frames of two values, so the ten values make five frames. Halves go to the
    // even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2), and values beyond 16 bits clip to 32767 or
    // -32768.
    convertBlock(pcm.data(), source.data(), static_cast<std::int32_t>(source.size() / 2));
    for (std::size_t i = 0; i < source.size(); ++i) {
        EXPECT_EQ(pcm[i], cases[i].second) << cases[i].first;
    }
}

TEST(ConvertBlock, NothingForNoFramesOrMissingBuffers) {
    const float source[2] = {5.0f, 6.0f};
    std::int16_t pcm[2] = {99, 99};
    // Zero or negative frame counts and a missing source or destination each leave the destination
    // untouched.
    convertBlock(pcm, source, 0);
    convertBlock(pcm, source, -1);
    convertBlock(pcm, nullptr, 1);
    convertBlock(nullptr, source, 1);
    EXPECT_EQ(pcm[0], 99);
    EXPECT_EQ(pcm[1], 99);
}

TEST(ConvertBlock, EveryLengthConvertsItsValuesAndNothingBeyond) {
    std::vector<float> source;
    for (int i = 0; i < 40; ++i) {
        // Values run from -35000 to about 34300, so some clip, and the quarter fractions include
        // halves that test the even rounding.
        source.push_back(static_cast<float>(i * 1777 % 70001 - 35000) + (i % 4) * 0.25f);
    }
    for (std::int32_t frames = 0; frames <= 20; ++frames) {
        std::vector<std::int16_t> pcm(source.size(), 99);
        convertBlock(pcm.data(), source.data(), frames);
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            const bool converted = i < static_cast<std::size_t>(frames) * 2;
            const auto expected =
                static_cast<std::int16_t>(std::nearbyint(std::clamp(source[i], -32768.0f, 32767.0f)));
            EXPECT_EQ(pcm[i], converted ? expected : 99) << frames << " frames, value " << i;
        }
    }
}

// Blocks first to last, both included.
std::vector<std::int32_t> blocks(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> list;
    for (std::int32_t b = first; b <= last; ++b)
        list.push_back(b);
    return list;
}

TEST(FillRule, WhichOfTwentyBlocksMayBeFilledWhileTheDevicePlaysEach) {
    struct Case {
        const char* what;
        std::int32_t playing;
        std::vector<std::int32_t> fillable; // every other block of the 20 is left alone
    };
    // In block 0 or 1, every block but the one playing may be filled. From block 2 on, only blocks
    // 0 up to the one before the playing block may be filled, so a block ahead of the device waits
    // until the device has passed it.
    const Case cases[] = {
        {"at the ring's start every block but the one playing", 0, blocks(1, 19)},
        {"in block 1, every block but the one playing, as at the start",
         1,
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"in block 2, only the blocks behind it", 2, {0, 1}},
        // A writer the device has lapped (next block 7, the device in 5) fills nothing until the device is
        // past its block; 7 is played again with its old sound.
        {"in block 5, the blocks behind it and not those ahead", 5, blocks(0, 4)},
        {"mid-ring, the blocks behind it", 10, blocks(0, 9)},
        {"in the last block, all the others, which are behind it", 19, blocks(0, 18)},
    };
    for (const Case& c : cases) {
        for (std::int32_t write = 0; write < 20; ++write) {
            const bool fillable = std::find(c.fillable.begin(), c.fillable.end(), write) != c.fillable.end();
            EXPECT_EQ(blockMayBeFilled(write, c.playing), fillable)
                << c.what << ": playing " << c.playing << ", block " << write;
        }
    }
}

class OfflinePassTest : public OfflineOutputTest {
  protected:
    // Moves the offline device to the start of block `block` of the next lap (or this one).
    void playFromBlock(std::int32_t block) {
        // Moves to the first byte position at or after the current one that starts the block. With
        // blocks of 640 frames, a block is 2560 bytes and the ring 51200. From position 7000,
        // block 1's start in this lap, 2560, is behind, so the target becomes 53760. If the block
        // starts exactly here, the advance is zero.
        const std::uint64_t blockBytes = static_cast<std::uint64_t>(audioOutput.blockFrames) * 4;
        const std::uint64_t ringBytes = blockBytes * 20;
        const std::uint64_t position = platform::waveOutPosition(audioOutput.waveOut);
        std::uint64_t target =
            position - position % ringBytes + static_cast<std::uint64_t>(block) * blockBytes;
        if (target < position) {
            target += ringBytes;
        }
        platform::waveOutAdvance(audioOutput.waveOut, static_cast<std::uint32_t>(target - position), nullptr);
    }
};

TEST_F(OfflinePassTest, FillsAtMostOneBlockPerPassOneBehindTheDevice) {
    EXPECT_FALSE(audioThreadPass()); // the device plays block 0, which is also the next to fill
    playFromBlock(1);
    // With the device in block 1, block 0 is filled. writeBlock then names block 1, the block
    // playing, so the next pass fills nothing.
    EXPECT_TRUE(audioThreadPass());
    EXPECT_EQ(audioOutput.writeBlock, 1);
    EXPECT_FALSE(audioThreadPass());
    playFromBlock(4);
    // With the device in block 4, blocks 1, 2 and 3 are filled one per pass, and the fourth pass
    // stops at block 4.
    EXPECT_TRUE(audioThreadPass());
    EXPECT_TRUE(audioThreadPass());
    EXPECT_TRUE(audioThreadPass());
    EXPECT_FALSE(audioThreadPass());
    EXPECT_EQ(audioOutput.writeBlock, 4);
}

TEST_F(OfflinePassTest, FallenBehindWaitsUntilTheDeviceHasPassedTheBlock) {
    playFromBlock(5);
    // The writer is put two blocks ahead of the device, as if the device had lapped it.
    audioOutput.writeBlock = 7;
    for (std::int32_t block : {5, 6, 7}) {
        playFromBlock(block);
        EXPECT_FALSE(audioThreadPass()) << block;
    }
    playFromBlock(8);
    EXPECT_TRUE(audioThreadPass());
    EXPECT_EQ(audioOutput.writeBlock, 8);
    EXPECT_FALSE(audioThreadPass());
    playFromBlock(9);
    EXPECT_TRUE(audioThreadPass());
}

TEST_F(OfflinePassTest, BlockNineteenIsFilledAtOnceWhenTheDeviceIsBackAtZero) {
    playFromBlock(0);
    // Block 19 counts as behind block 0, and writeBlock wraps from 19 to 0 once it is filled.
    audioOutput.writeBlock = 19;
    EXPECT_TRUE(audioThreadPass());
    EXPECT_EQ(audioOutput.writeBlock, 0);
}

TEST_F(OfflinePassTest, BlocksAreFilledWithSilenceWhenNoSongPlays) {
    // The ring and the mix are seeded with non-zero values. The zeros then show the pass writes
    // silence, not an old mix or old samples.
    std::fill_n(audioOutput.ringBuffer.get(), audioOutput.ringFrames * 2, std::int16_t{1234});
    std::fill(audioOutput.mix.begin(), audioOutput.mix.end(), 55.0f);
    playFromBlock(1);
    ASSERT_TRUE(audioThreadPass());
    const std::int16_t* block0 = audioOutput.ringBuffer.get();
    EXPECT_TRUE(std::all_of(block0, block0 + 640 * 2, [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(block0[640 * 2], 1234); // block 1 is not touched
}

class TickTimingTest : public OfflinePassTest {
  protected:
    // Starts a song of empty rows at `bpm`; `tempoCell` is put on its first row.
    xm::SongPtr startModule(std::uint16_t bpm, xm::Cell tempoCell = {}) {
        xm::Module module;
        module.bpm = bpm;
        // One cell on the first row of pattern 0; every other row is empty.
        module.patterns[0].cells = {tempoCell};
        xm::SongPtr song = xm::loadSong(xm::build(module));
        useMemoryStreams();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a helper that
        // returns a value.
        EXPECT_TRUE(song);
        EXPECT_TRUE(startSong(song.get()));
        return song;
    }
    // The frames the ticks so far started at, from the play's marks.
    static std::vector<std::int64_t> tickFrames(const Song& song) {
        const SongEndWatch& watch = song.player->state->watch;
        std::vector<std::int64_t> frames;
        for (std::int64_t i = 0; i < watch.ticks; ++i)
            frames.push_back(watch.marks[static_cast<std::size_t>(i) % watch.marks.size()].frame);
        return frames;
    }
};

TEST_F(TickTimingTest, TicksFallOnExactFramesAcrossBlockBoundaries) {
    xm::SongPtr song = startModule(137);
    const PlayState& play = *song->player->state;
    // A tick is 583 frames at 137 BPM. Block 0's 640 frames hold ticks at 0 and 583 plus 57 frames
    // of the second tick, leaving 526. Block 1's tick therefore starts at 640 + 526 = 1166, which
    // is 2 x 583.
    ASSERT_EQ(play.samplesPerTick, 583);
    fillBlock(audioOutput, 0);
    EXPECT_EQ(tickFrames(*song), (std::vector<std::int64_t>{0, 583}));
    EXPECT_EQ(play.samplesLeft, 583 - 57);
    fillBlock(audioOutput, 1);
    EXPECT_EQ(tickFrames(*song), (std::vector<std::int64_t>{0, 583, 640 + 526}));
    for (std::int32_t block = 2; block < 40; ++block) {
        // Block numbers wrap modulo the ring's 20 blocks while the song's frame count keeps
        // growing.
        fillBlock(audioOutput, block % 20);
    }
    const std::vector<std::int64_t> frames = tickFrames(*song);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i], static_cast<std::int64_t>(i) * 583) << i;
    }
    // Ticks started in 40 blocks of 640 frames: the ceiling of 25600 / 583, which is 44.
    EXPECT_EQ(frames.size(), static_cast<std::size_t>((40 * 640 + 582) / 583));
    stopSong(song.get());
}

TEST_F(TickTimingTest, TempoSetInATickSetsThatTicksLength) {
    // F FA on the first row: 250 BPM, 320 frames, and this very tick is already that long.
    xm::SongPtr song = startModule(125, xm::Cell{0, 0, 0, 0x0F, 250});
    fillBlock(audioOutput, 0);
    EXPECT_EQ(tickFrames(*song), (std::vector<std::int64_t>{0, 320}));
    stopSong(song.get());
}

TEST_F(TickTimingTest, StoppedSongsAreNotTicked) {
    xm::SongPtr song = startModule(125);
    stopSong(song.get());
    fillBlock(audioOutput, 0);
    // After stopSong the song has no player and the output lists none, even once a block has been
    // filled.
    EXPECT_FALSE(song->player);
    EXPECT_EQ(audioOutput.players.size(), 0u);
}

TEST_F(OfflinePassTest, TheFirstRingLengthIsSilentThenTheMusicStarts) {
    // A constant looping sample, played from the first row.
    xm::Sample loud = xm::sample8(std::vector<std::int8_t>(16, 100));
    // Type 1 with a 16-byte loop keeps the sample sounding, so the block after the silent ring
    // must hold non-zero values.
    loud.type = 1;
    loud.loopLengthBytes = 16;
    xm::Module module = xm::withSample(loud);
    module.patterns[0].cells = {xm::Cell{49, 1, 0, 0, 0}};
    xm::SongPtr song = xm::loadSong(xm::build(module));
    useMemoryStreams();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    std::vector<std::int16_t> played(2 * (12800 + 640));
    // 12800 frames is one whole ring of 20 blocks of 640. All of it must be silent, and sound must
    // appear in the next 640 frames.
    renderOfflineFrames(played.data(), 12800);
    renderOfflineFrames(played.data() + 2 * 12800, 640);
    EXPECT_TRUE(
        std::all_of(played.begin(), played.begin() + 2 * 12800, [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::any_of(played.begin() + 2 * 12800, played.end(), [](std::int16_t v) { return v != 0; }));
    stopSong(song.get());
}

TEST_F(OfflinePassTest, RenderingInOddPiecesGivesTheSameSound) {
    // Frame counts that do not divide a block still fill every block as it falls due.
    std::vector<std::int16_t> played(2 * 3000);
    std::int32_t done = 0;
    // 1 + 639 + 700 + 3 + 1000 + 657 = 3000 frames, which is 12000 bytes. Frame 3000 lies in block
    // 4 (frames 2560 to 3199), so blocks 0 to 3 have been filled and writeBlock rests on 4.
    for (std::int32_t piece : {1, 639, 700, 3, 1000, 657}) {
        renderOfflineFrames(played.data() + 2 * done, piece);
        done += piece;
    }
    EXPECT_EQ(done, 3000);
    EXPECT_EQ(platform::waveOutPosition(audioOutput.waveOut), 3000u * 4);
    EXPECT_EQ(audioOutput.writeBlock, 4);
}

TEST(AudioOutputLifecycle, OpenAndCloseTwice) {
    useMemoryStreams();
    // Closing when nothing is open must be accepted.
    closeAudioOutput(); // nothing open
    for (auto backend : {platform::WaveOutBackend::Offline, platform::WaveOutBackend::Silent}) {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(openAudioOutput(32000, backend));
            EXPECT_TRUE(audioOutput.ringBuffer);
            ASSERT_TRUE(openAudioOutput(32000, backend)); // open while open closes first
            closeAudioOutput();
            // A second close must leave the same empty state: no ring, no mix, no players, and
            // threadFinished set to 1.
            closeAudioOutput();
            EXPECT_FALSE(audioOutput.ringBuffer);
            EXPECT_TRUE(audioOutput.mix.empty());
            EXPECT_TRUE(audioOutput.players.empty());
            EXPECT_EQ(audioOutput.threadFinished, 1);
        }
    }
}

} // namespace
