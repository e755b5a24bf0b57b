// Tests of the song lifecycle, the tempo and the list of playing songs.
#include <gtest/gtest.h>

#include <vector>

#include "music/device/device.h"
#include "music/player/channel.h"
#include "music/parts/embedded_stream.h"
#include "music/parts/song.h"
#include "music/module/byte_stream.h"
#include "platform/resources.h"
#include "tests/music/offline_output.h"
#include "tests/support/xm_builder.h"

namespace {

std::vector<const ListNode*> walk(const ListNode& head) {
    std::vector<const ListNode*> nodes;
    for (const ListNode* node = head.next; node != &head; node = node->next) {
        nodes.push_back(node);
    }
    return nodes;
}

TEST(List, AppendsAtTheEndAndRemovesHarmlessly) {
    ListNode head;
    ListNode a;
    ListNode b;
    ListNode c;
    listInit(head);
    for (ListNode* node : {&a, &b, &c}) {
        listInit(*node);
        listAppend(*node, head);
    }
    EXPECT_EQ(walk(head), (std::vector<const ListNode*>{&a, &b, &c}));
    EXPECT_EQ(head.prev, &c);
    listRemove(b);
    EXPECT_EQ(walk(head), (std::vector<const ListNode*>{&a, &c}));
    EXPECT_EQ(b.next, &b);
    EXPECT_EQ(b.prev, &b);
    listRemove(b); // in no list: nothing changes
    EXPECT_EQ(walk(head), (std::vector<const ListNode*>{&a, &c}));
    listRemove(a);
    listRemove(c);
    EXPECT_TRUE(listEmpty(head));
}

TEST(Tempo, FramesPerTickAt32000Hz) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{125, 640}, {137, 583}, {32, 2500}, {255, 313}};
    for (const auto& [bpm, frames] : cases) {
        EXPECT_EQ(framesPerTick(32000, bpm), frames) << bpm;
    }
}

TEST(Tempo, IntegerFormMatchesTheFloatingPointForm) {
    const std::int32_t rates[] = {4000, 8000, 11025, 22050, 32000, 44100, 48000, 96000};
    for (std::int32_t rate : rates) {
        for (std::int32_t bpm = 1; bpm <= 511; ++bpm) {
            const double perTick =
                1000.0 / (bpm * static_cast<double>(0.4f)) * rate * static_cast<double>(0.001f);
            ASSERT_EQ(framesPerTick(rate, bpm), static_cast<std::int32_t>(perTick))
                << rate << " Hz, " << bpm << " BPM";
        }
    }
}

class PlayerTest : public OfflineOutputTest {
  protected:
    xm::SongPtr loadModule() {
        xm::Module module;
        module.channels = 3;
        module.speed = 4;
        module.bpm = 137;
        module.instruments = {xm::instrument({xm::sample8({10, 20, 30})})};
        std::string error;
        xm::SongPtr song = xm::load(xm::build(module), &error);
        EXPECT_TRUE(song) << error;
        useMemoryStreams();
        return song;
    }
};

TEST_F(PlayerTest, SetTempoUsesTheOutputRateAndKeepsTheTempoForZero) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    setTempo(*song, 137);
    EXPECT_EQ(song->bpm, 137);
    EXPECT_EQ(song->samplesPerTick, 583);
    setTempo(*song, 0);
    EXPECT_EQ(song->bpm, 137);
    EXPECT_EQ(song->samplesPerTick, 583);
    setTempo(*song, -5);
    EXPECT_EQ(song->bpm, 137);
    EXPECT_EQ(song->samplesPerTick, 583);
    setTempo(*song, 32);
    EXPECT_EQ(song->samplesPerTick, 2500);
}

TEST_F(PlayerTest, StartSongResetsTheReplayStateAndBindsChannelsToVoices) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    song->row = 9;
    song->orderPosition = 3;
    song->tick = 2;
    song->samplesLeft = 77;
    song->patternDelay = 4;
    song->globalVolumeSlide = 0x12;
    ASSERT_TRUE(startSong(song.get()));
    EXPECT_EQ(song->active, 1);
    EXPECT_EQ(walk(playingSongs), (std::vector<const ListNode*>{song.get()}));
    EXPECT_EQ(song->globalVolume, 64);
    EXPECT_EQ(song->globalVolumeSlide, 0) << "an H00 after a restart has nothing to reuse";
    EXPECT_EQ(song->nextOrderPosition, -1);
    EXPECT_EQ(song->nextRow, -1);
    EXPECT_EQ(song->speed, 4);
    EXPECT_EQ(song->bpm, 137);
    EXPECT_EQ(song->samplesPerTick, 583);
    EXPECT_EQ(song->row, 0);
    EXPECT_EQ(song->orderPosition, 0);
    EXPECT_EQ(song->tick, 0);
    EXPECT_EQ(song->samplesLeft, 0);
    EXPECT_EQ(song->patternDelay, 0);
    ASSERT_TRUE(song->channels);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(song->channels[i].voice, &audioOutput.voices[i]);
        EXPECT_EQ(song->channels[i].voiceIndex, i);
    }
}

TEST_F(PlayerTest, StartSongOnAPlayingSongRestartsItWithSilencedVoicesAndFreshChannels) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    const Sample* sample = song->instruments[0].samples[0];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(startVoice(i, sample), i);
        song->channels[i].volume = 50;
    }
    startVoice(3, sample); // not one of the song's voices
    song->orderPosition = 1;
    song->row = 7;
    ASSERT_TRUE(startSong(song.get()));
    EXPECT_EQ(song->orderPosition, 0);
    EXPECT_EQ(song->row, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(audioOutput.voices[i].sample, nullptr) << i;
        EXPECT_EQ(song->channels[i].volume, 0) << i;
    }
    EXPECT_EQ(audioOutput.voices[3].sample, sample);
    EXPECT_EQ(walk(playingSongs).size(), 1u);
    stopSong(song.get());
}

TEST_F(PlayerTest, StopSongOnAStoppedSongChangesNothing) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    song->row = 5;
    EXPECT_TRUE(stopSong(song.get()));
    EXPECT_EQ(song->row, 5);
    EXPECT_EQ(song->active, 0);
    EXPECT_EQ(song->next, song.get());
    EXPECT_TRUE(listEmpty(playingSongs));
}

TEST_F(PlayerTest, StopSongUnlinksAndSilencesButKeepsThePosition) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    startVoice(1, song->instruments[0].samples[0]);
    song->row = 6;
    EXPECT_TRUE(stopSong(song.get()));
    EXPECT_EQ(song->active, 0);
    EXPECT_FALSE(song->channels);
    EXPECT_EQ(audioOutput.voices[1].sample, nullptr);
    EXPECT_TRUE(listEmpty(playingSongs));
    EXPECT_EQ(song->row, 6);
}

int ticksSeen = 0;
void countTick(Song&) {
    ++ticksSeen;
}

TEST_F(PlayerTest, FreeSongOnAPlayingSongStopsItFirst) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    song->tickHandler = countTick;
    startVoice(0, song->instruments[0].samples[0]);
    ticksSeen = 0;
    fillBlock(0);
    EXPECT_EQ(ticksSeen, 2); // at frames 0 and 583
    EXPECT_TRUE(freeSong(song.release()));
    EXPECT_TRUE(listEmpty(playingSongs));
    EXPECT_EQ(audioOutput.voices[0].sample, nullptr);
    fillBlock(1);
    EXPECT_EQ(ticksSeen, 2);
}

TEST_F(PlayerTest, OperationsWithoutASongReportFailure) {
    EXPECT_FALSE(startSong(nullptr));
    EXPECT_FALSE(stopSong(nullptr));
    EXPECT_FALSE(freeSong(nullptr));
    freeSample(nullptr);
}

TEST_F(PlayerTest, StartSongNeedsTheVoicePool) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    closeAudioOutput();
    EXPECT_FALSE(startSong(song.get()));
    EXPECT_EQ(song->active, 0);
    EXPECT_TRUE(listEmpty(playingSongs));
}

TEST_F(PlayerTest, SongsPlayingAcrossAReopenGetTheNewRatesTempo) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    Channel* channels = song->channels.get();
    ASSERT_TRUE(openAudioOutput(44100, platform::WaveOutBackend::Offline));
    EXPECT_EQ(song->samplesPerTick, 44100 * 5 / (2 * 137));
    // The voices the channels are bound to are still the pool's.
    EXPECT_EQ(channels[2].voice, &audioOutput.voices[2]);
    stopSong(song.get());
}

const std::vector<std::uint8_t> embeddedModule = xm::build([] {
    xm::Module m;
    m.channels = 5;
    return m;
}());
const std::size_t embeddedSize = embeddedModule.size();
const platform::EmbeddedResource embeddedTable[] = {
    {platform::ResourceKind::Raw, 0, "TRACK", "XM", embeddedModule.data(), &embeddedSize}};

TEST(LoadSong, AnyNameLoadsTheEmbeddedModule) {
    platform::setResourceTable(embeddedTable);
    useResourceStreams();
    for (const char* name : {"", "intro.xm", "anything"}) {
        std::string error;
        xm::SongPtr song(loadSong(name, nullptr, &error));
        ASSERT_TRUE(song) << name << ": " << error;
        EXPECT_EQ(song->channelCount, 5) << name;
    }
    platform::setResourceTable({});
}

TEST(LoadSong, MissingResourceFailsWithAReason) {
    const platform::EmbeddedResource other[] = {
        {platform::ResourceKind::Raw, 0, "OTHER", "XM", embeddedModule.data(), &embeddedSize}};
    platform::setResourceTable(other);
    useResourceStreams();
    std::string error;
    EXPECT_EQ(loadSong("x", nullptr, &error), nullptr);
    EXPECT_NE(error.find("signature"), std::string::npos) << error;
    platform::setResourceTable({});
}

} // namespace
