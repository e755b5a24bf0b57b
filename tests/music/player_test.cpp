// Tests of the song lifecycle, the tempo and the list of playing songs.
#include <gtest/gtest.h>

#include <vector>

#include "music/parts/audio_output.h"
#include "music/parts/embedded_stream.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"
#include "platform/resources.h"
#include "tests/music/offline_output.h"
#include "tests/support/xm_builder.h"

namespace {

// Follows next pointers from the node after the head round the circular list back to the head,
// leaving out the head itself. An empty list yields an empty vector.
std::vector<const ListNode*> walk(const ListNode& head) {
    std::vector<const ListNode*> nodes;
    for (const ListNode* node = head.next; node != &head; node = node->next) {
        nodes.push_back(node);
    }
    return nodes;
}

// listAppend inserts before the head, so head.prev is always the newest node. listRemove makes the
// removed node point at itself, which is why a second remove changes nothing.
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

// The expected frames are rate × 5 / (2 × bpm), truncated. At 125 BPM that is 160000 / 250 = 640;
// at 137 it is 160000 / 274 = 583.9, giving 583.
TEST(Tempo, FramesPerTickAt32000Hz) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{125, 640}, {137, 583}, {32, 2500}, {255, 313}};
    for (const auto& [bpm, frames] : cases) {
        EXPECT_EQ(framesPerTick(32000, bpm), frames) << bpm;
    }
}

// The integer formula must truncate to the same value as the float form with 0.4f and 0.001f, for
// every BPM from 1 to 511 at each listed rate.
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

// Every cell of the first pattern's row holds note value 49, one cell per channel. Speed 4 and 137
// BPM give 583 frames per tick at 32000 Hz.
xm::Module threeChannels() {
    xm::Sample looped = xm::sample8({10, 20, 30, 40});
    looped.type = 1; // a forward loop over the whole sample: the notes sound on
    looped.loopLengthBytes = 4;
    xm::Module module = xm::withSample(looped);
    module.channels = 3;
    module.speed = 4;
    module.bpm = 137;
    module.patterns[0].cells = {xm::Cell{49, 1, 0, 0, 0}, xm::Cell{49, 1, 0, 0, 0}, xm::Cell{49, 1, 0, 0, 0}};
    return module;
}

// setTempo ignores a zero or negative BPM and keeps both bpm and samplesPerTick. A positive one
// recomputes samplesPerTick from the rate given to startPlay, so 32 gives 2500.
TEST(PlayState, SetTempoUsesTheRateAndKeepsTheTempoForZero) {
    const xm::ModulePtr module = xm::load(xm::build(threeChannels()));
    ASSERT_TRUE(module);
    PlayState play;
    startPlay(play, *module, 32000, 1);
    setTempo(play, 137);
    EXPECT_EQ(play.bpm, 137);
    EXPECT_EQ(play.samplesPerTick, 583);
    setTempo(play, 0);
    EXPECT_EQ(play.bpm, 137);
    EXPECT_EQ(play.samplesPerTick, 583);
    setTempo(play, -5);
    EXPECT_EQ(play.bpm, 137);
    EXPECT_EQ(play.samplesPerTick, 583);
    setTempo(play, 32);
    EXPECT_EQ(play.samplesPerTick, 2500);
}

class PlayerTest : public OfflineOutputTest {
  protected:
    xm::SongPtr loadModule() {
        std::string error;
        xm::SongPtr song = xm::loadSong(xm::build(threeChannels()), &error);
        EXPECT_TRUE(song) << error;
        useMemoryStreams();
        return song;
    }
};

// startSong marks the song active, puts it on playingSongs, and adds its player to the output. The
// PlayState starts at row 0, order position 0 and tick 0, with −1 in both next fields. There is
// one voice per channel, and each channel's voiceIndex equals its own index.
TEST_F(PlayerTest, StartSongPutsAFreshPlayOnTheOutput) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    EXPECT_EQ(song->active, 1);
    EXPECT_EQ(walk(playingSongs), (std::vector<const ListNode*>{song.get()}));
    ASSERT_TRUE(song->player);
    EXPECT_EQ(audioOutput.players, (std::vector<Player*>{song->player.get()}));
    const PlayState& play = *song->player->state;
    EXPECT_EQ(play.globalVolume, 64);
    EXPECT_EQ(play.globalVolumeSlide, 0);
    EXPECT_EQ(play.nextOrderPosition, -1);
    EXPECT_EQ(play.nextRow, -1);
    EXPECT_EQ(play.speed, 4);
    EXPECT_EQ(play.bpm, 137);
    EXPECT_EQ(play.samplesPerTick, 583);
    EXPECT_EQ(play.row, 0);
    EXPECT_EQ(play.orderPosition, 0);
    EXPECT_EQ(play.tick, 0);
    EXPECT_EQ(play.samplesLeft, 0);
    EXPECT_EQ(play.patternDelay, 0);
    // The module's three channels, then the channels for notes over the song.
    ASSERT_EQ(play.songChannels, 3);
    ASSERT_EQ(play.channels.size(), 3u + noteChannelCount);
    ASSERT_EQ(play.voices.voices.size(), play.channels.size());
    for (std::size_t i = 0; i < play.channels.size(); ++i) {
        EXPECT_EQ(play.channels[i].voiceIndex, static_cast<std::int32_t>(i));
    }
}

// fillBlock renders one block, so all three channels have started voices. Starting the song again
// rewinds it, empties those voices and zeroes the channel volumes, and keeps exactly one entry in
// each list.
TEST_F(PlayerTest, StartSongOnAPlayingSongRestartsItWithSilencedVoicesAndFreshChannels) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    fillBlock(audioOutput, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(song->player->state->voices.voices[static_cast<std::size_t>(i)].sample, nullptr) << i;
    }
    ASSERT_TRUE(startSong(song.get()));
    const PlayState& play = *song->player->state;
    EXPECT_EQ(play.orderPosition, 0);
    EXPECT_EQ(play.row, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(play.voices.voices[static_cast<std::size_t>(i)].sample, nullptr) << i;
        EXPECT_EQ(play.channels[static_cast<std::size_t>(i)].volume, 0) << i;
    }
    EXPECT_EQ(walk(playingSongs).size(), 1u);
    EXPECT_EQ(audioOutput.players.size(), 1u);
    stopSong(song.get());
}

// Stopping a song that never started succeeds, and its list node still points at itself.
TEST_F(PlayerTest, StopSongOnAStoppedSongChangesNothing) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    EXPECT_TRUE(stopSong(song.get()));
    EXPECT_EQ(song->active, 0);
    EXPECT_EQ(song->next, song.get());
    EXPECT_TRUE(listEmpty(playingSongs));
}

TEST_F(PlayerTest, StopSongTakesTheSongOffTheOutput) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    fillBlock(audioOutput, 0);
    EXPECT_TRUE(stopSong(song.get()));
    EXPECT_EQ(song->active, 0);
    EXPECT_FALSE(song->player);
    EXPECT_TRUE(audioOutput.players.empty());
    EXPECT_TRUE(listEmpty(playingSongs));
}

// One block renders ticks at frames 0 and 583. freeSong takes ownership, hence release(). It stops
// the song first, so the next block renders with no players.
TEST_F(PlayerTest, FreeSongOnAPlayingSongStopsItFirst) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    fillBlock(audioOutput, 0);
    EXPECT_EQ(song->player->state->watch.ticks, 2); // at frames 0 and 583
    EXPECT_TRUE(freeSong(song.release()));
    EXPECT_TRUE(listEmpty(playingSongs));
    EXPECT_TRUE(audioOutput.players.empty());
    fillBlock(audioOutput, 1);
}

// Each call given a null pointer returns false. freeSample(nullptr) must simply return.
TEST_F(PlayerTest, OperationsWithoutASongReportFailure) {
    EXPECT_FALSE(startSong(nullptr));
    EXPECT_FALSE(stopSong(nullptr));
    EXPECT_FALSE(freeSong(nullptr));
    freeSample(nullptr);
}

// With the output closed, startSong fails and leaves the song inactive and off the list.
TEST_F(PlayerTest, StartSongNeedsTheOutput) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    closeAudioOutput();
    EXPECT_FALSE(startSong(song.get()));
    EXPECT_EQ(song->active, 0);
    EXPECT_TRUE(listEmpty(playingSongs));
}

// Closing the output takes the players off it; a song started after a reopen plays at the new rate.
TEST_F(PlayerTest, ASongStartedAfterAReopenPlaysAtTheNewRate) {
    xm::SongPtr song = loadModule();
    ASSERT_TRUE(song);
    ASSERT_TRUE(startSong(song.get()));
    ASSERT_TRUE(openAudioOutput(44100, platform::WaveOutBackend::Offline));
    EXPECT_TRUE(audioOutput.players.empty());
    ASSERT_TRUE(startSong(song.get()));
    // At 44100 Hz and 137 BPM, 220500 / 274 = 804.7, so 804 frames per tick.
    EXPECT_EQ(song->player->state->samplesPerTick, 44100 * 5 / (2 * 137));
    stopSong(song.get());
}

// A module with five channels and otherwise default contents, built once and served as a raw
// resource named TRACK.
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
    // Each name, the empty one included, is expected to resolve to the single TRACK resource.
    for (const char* name : {"", "intro.xm", "anything"}) {
        std::string error;
        xm::SongPtr song(loadSong(name, nullptr, &error));
        ASSERT_TRUE(song) << name << ": " << error;
        EXPECT_EQ(song->module->channelCount, 5) << name;
    }
    // The table is emptied so later tests see no embedded resources.
    platform::setResourceTable({});
}

// With only an OTHER entry the load returns null, and the error text must contain "signature".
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
