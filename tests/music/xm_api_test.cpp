// Tests of the public C interface: pull rendering in pieces, seeking, mute and solo, song
// information and the error codes of misuse and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "music/device/device.h"
#include "music/module/xm_format.h"
#include "tarnwick/xm.h"
#include "tarnwick/xm_device.h"
#include "tests/support/song_render.h"
#include "tests/support/xm_builder.h"

namespace {

constexpr std::int32_t rate = 44100;

// Four channels with notes, volume changes (ramps at every tick boundary), a tempo change and
// two orders, so that block and call boundaries matter. `silent` channels get no cells at all.
std::vector<std::uint8_t> busyModule(const std::vector<int>& silent = {}) {
    xm::Module module = xm::withSample(xm::squareWave(90, 40));
    module.instruments.push_back(xm::instrument({xm::squareWave(60, 23)}));
    module.instruments[1].sampleMap.fill(0);
    module.channels = 4;
    module.orders = {0, 1, 0};
    module.patterns = {xm::pattern(16), xm::pattern(8)};
    for (std::size_t p = 0; p < module.patterns.size(); ++p) {
        std::vector<xm::Cell>& cells = module.patterns[p].cells;
        cells.resize(static_cast<std::size_t>(module.patterns[p].rows) * module.channels);
        for (std::size_t row = 0; row < module.patterns[p].rows; ++row) {
            for (int c = 0; c < module.channels; ++c) {
                if (std::find(silent.begin(), silent.end(), c) != silent.end()) continue;
                xm::Cell& cell = cells[row * module.channels + static_cast<std::size_t>(c)];
                if ((row + static_cast<std::size_t>(c)) % 3 == 0) {
                    cell.note = static_cast<std::uint8_t>(37 + 5 * c + row % 7 + 3 * p);
                    cell.instrument = static_cast<std::uint8_t>(1 + c % 2);
                }
                cell.volume =
                    static_cast<std::uint8_t>(0x10 + (row * 7 + static_cast<std::size_t>(c) * 13) % 64);
            }
        }
    }
    // A tempo change that is not in a channel a test silences.
    module.patterns[1].cells[2 * module.channels + 3] = {0, 0, 0, 0x0F, 150};
    return xm::build(module);
}

// A module and a pull player of it, freed at the end.
struct SongHandle {
    TxmModule* song = nullptr;
    TxmPlayer* player = nullptr;
    std::int32_t loops = 1;
    SongHandle() = default;
    explicit SongHandle(TxmModule* module) : song(module) { start(); }
    SongHandle(const SongHandle&) = delete;
    SongHandle& operator=(const SongHandle&) = delete;
    ~SongHandle() {
        txmFreePlayer(player);
        txmFreeModule(song);
    }
    // Plays from the start for `passes` passes: the same player restarted (mute, solo and gain stay),
    // or a new one for another count.
    TxmResult start(std::int32_t passes = 1, std::int32_t at = rate) {
        if (player && passes == loops && at == rate) return txmRestart(player);
        txmFreePlayer(player);
        player = nullptr;
        loops = passes;
        return txmCreatePlayer(song, at, passes, &player);
    }
};

TxmModule* load(const std::vector<std::uint8_t>& bytes) {
    TxmModule* song = nullptr;
    char error[256] = "";
    EXPECT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &song, error, sizeof error), TxmOk) << error;
    return song;
}

// Renders the whole song (at most `limit` frames) in pieces of the given sizes, taken in turn.
std::vector<std::int16_t> renderInPieces(TxmPlayer* song, const std::vector<std::int32_t>& sizes,
                                         std::int64_t limit = 60 * rate) {
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer;
    for (std::size_t i = 0; static_cast<std::int64_t>(out.size()) < 2 * limit; ++i) {
        const std::int32_t want = sizes[i % sizes.size()];
        buffer.assign(static_cast<std::size_t>(want) * 2, 0);
        const std::int32_t got = txmRender(song, buffer.data(), want);
        EXPECT_GE(got, 0);
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(got, 0) * 2);
        if (got < want) break;
    }
    if (static_cast<std::int64_t>(out.size()) > 2 * limit) out.resize(static_cast<std::size_t>(2 * limit));
    return out;
}

std::vector<std::int16_t> straightRender(SongHandle& h, std::int32_t loops = 1) {
    EXPECT_EQ(h.start(loops), TxmOk);
    return renderInPieces(h.player, {1 << 20});
}

bool anyNonZero(const std::vector<std::int16_t>& pcm) {
    return std::any_of(pcm.begin(), pcm.end(), [](std::int16_t v) { return v != 0; });
}

TEST(XmApiRender, PiecesOfAnySizeGiveTheSameSamplesAsOneStraightRender) {
    SongHandle h{load(busyModule())};
    const std::vector<std::int16_t> straight = straightRender(h);
    ASSERT_GT(straight.size(), 2u * rate);
    ASSERT_TRUE(anyNonZero(straight));
    const std::vector<std::vector<std::int32_t>> patterns = {{1}, {7, 1, 883}, {881}, {882, 883}, {4096, 3}};
    for (const auto& sizes : patterns) {
        ASSERT_EQ(h.start(1), TxmOk);
        // Single frames are slow to hand out: the first second is enough to cross many blocks.
        const std::int64_t limit = sizes.size() == 1 && sizes[0] == 1 ? rate : 60 * rate;
        const std::vector<std::int16_t> pieces = renderInPieces(h.player, sizes, limit);
        ASSERT_EQ(pieces.size(), std::min<std::size_t>(straight.size(), static_cast<std::size_t>(2 * limit)))
            << "sizes starting " << sizes[0];
        EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), straight.begin()))
            << "sizes starting " << sizes[0];
    }
}

TEST(XmApiRender, MatchesTheEnginesOwnOfflineRenderAndEndsAtTheScannedLength) {
    const std::vector<std::uint8_t> bytes = busyModule();
    SongHandle h{load(bytes)};
    std::int64_t length = 0;
    ASSERT_EQ(txmGetLength(h.song, rate, 1, &length), TxmOk);

    // The offline device plays the same blocks after a ring of silence. It drives the engine
    // directly, so it runs before the library plays anything.
    RenderOptions options;
    options.rate = rate;
    options.seconds = 1.0 + static_cast<double>(length) / rate;
    std::vector<std::int16_t> device;
    std::string error;
    ASSERT_TRUE(renderSongBytes(bytes, options, device, error)) << error;
    const std::vector<std::int16_t> pulled = straightRender(h);
    EXPECT_EQ(static_cast<std::int64_t>(pulled.size() / 2), length);
    const auto latency = static_cast<std::size_t>(ringFramesFor(rate)) * 2;
    ASSERT_GE(device.size(), latency + pulled.size());
    EXPECT_TRUE(
        std::equal(pulled.begin(), pulled.end(), device.begin() + static_cast<std::ptrdiff_t>(latency)));

    TxmPosition position{};
    ASSERT_EQ(txmGetPosition(h.player, &position), TxmOk);
    EXPECT_EQ(position.ended, 1);
    EXPECT_EQ(position.frame, length);
    std::int16_t more[8] = {};
    EXPECT_EQ(txmRender(h.player, more, 4), 0);
}

TEST(XmApiRender, LoopsPlayTheSongAgainAndZeroLoopsNeverEnds) {
    SongHandle h{load(busyModule())};
    std::int64_t once = 0;
    std::int64_t twice = 0;
    ASSERT_EQ(txmGetLength(h.song, rate, 1, &once), TxmOk);
    ASSERT_EQ(txmGetLength(h.song, rate, 2, &twice), TxmOk);
    EXPECT_GT(twice, once);
    EXPECT_EQ(static_cast<std::int64_t>(straightRender(h, 2).size() / 2), twice);
    ASSERT_EQ(h.start(0), TxmOk);
    EXPECT_EQ(static_cast<std::int64_t>(renderInPieces(h.player, {4000}, 3 * twice).size() / 2), 3 * twice);
}

TEST(XmApiSeek, SeekingToAFrameThenPlayingEqualsAStraightRenderFromThere) {
    SongHandle h{load(busyModule())};
    const std::vector<std::int16_t> straight = straightRender(h);
    const auto total = static_cast<std::int64_t>(straight.size() / 2);
    const std::int32_t block = blockFramesFor(rate);
    // Forward from the start, inside a block, on a block edge, back again, and to the end.
    const std::vector<std::int64_t> targets = {12345,     block * 10, block * 10 - 1, 777,
                                               total / 2, 0,          total - 5};
    ASSERT_EQ(h.start(1), TxmOk);
    for (const std::int64_t target : targets) {
        ASSERT_EQ(txmSeekFrame(h.player, target), TxmOk) << target;
        TxmPosition position{};
        ASSERT_EQ(txmGetPosition(h.player, &position), TxmOk);
        EXPECT_EQ(position.frame, target);
        const std::vector<std::int16_t> rest = renderInPieces(h.player, {1000, 333});
        ASSERT_EQ(static_cast<std::int64_t>(rest.size() / 2), total - target) << target;
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + 2 * target)) << target;
        // Back near the start for the next one, which then seeks forward or backward from here.
        ASSERT_EQ(txmSeekFrame(h.player, 100), TxmOk);
    }
}

// E5x sets the sample's finetune for the rest of the song; a restart, a seek backwards and a new
// start must still play the song as loaded.
TEST(XmApiSeek, AFinetuneSetWhilePlayingIsPutBackByEveryStart) {
    xm::Module module = xm::withSample(xm::squareWave(90, 40));
    module.channels = 1;
    module.patterns = {xm::pattern(12)};
    module.patterns[0].cells.resize(12);
    module.patterns[0].cells[0] = xm::Cell{49, 1, 0, 0, 0};
    module.patterns[0].cells[4] = xm::Cell{0, 0, 0, 0x0E, 0x5F}; // E5F: finetune 15
    module.patterns[0].cells[8] = xm::Cell{49, 1, 0, 0, 0};
    SongHandle h{load(xm::build(module))};
    const std::vector<std::int16_t> first = straightRender(h);
    ASSERT_TRUE(anyNonZero(first));
    EXPECT_EQ(straightRender(h), first);
    ASSERT_EQ(h.start(1), TxmOk);
    renderInPieces(h.player, {4096});
    ASSERT_EQ(txmRestart(h.player), TxmOk);
    EXPECT_EQ(renderInPieces(h.player, {4096}), first);
    ASSERT_EQ(txmSeekFrame(h.player, 1000), TxmOk);
    const std::vector<std::int16_t> rest = renderInPieces(h.player, {4096});
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), first.begin() + 2000));
}

TEST(XmApiSeek, PastTheEndIsRefusedAndKeepsThePosition) {
    SongHandle h{load(busyModule())};
    std::int64_t length = 0;
    ASSERT_EQ(txmGetLength(h.song, rate, 1, &length), TxmOk);
    const std::vector<std::int16_t> straight = straightRender(h);
    ASSERT_EQ(h.start(1), TxmOk);
    ASSERT_EQ(txmSeekFrame(h.player, 5000), TxmOk);
    EXPECT_EQ(txmSeekFrame(h.player, length + 1), TxmErrorRange);
    EXPECT_EQ(txmSeekFrame(h.player, -1), TxmErrorArgument);
    const std::vector<std::int16_t> rest = renderInPieces(h.player, {4096});
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + 2 * 5000));
}

TEST(XmApiSeek, SeekingToAnOrderLandsOnTheFrameItsFirstRowStarts) {
    SongHandle h{load(busyModule())};
    const std::vector<std::int16_t> straight = straightRender(h);
    ASSERT_EQ(h.start(1), TxmOk);
    // Order 1 starts after pattern 0's 16 rows at speed 6, 125 BPM: 16 x 6 x 882 frames.
    ASSERT_EQ(txmSeekOrder(h.player, 1), TxmOk);
    TxmPosition position{};
    ASSERT_EQ(txmGetPosition(h.player, &position), TxmOk);
    EXPECT_EQ(position.frame, 16 * 6 * 882);
    EXPECT_EQ(position.order, 1);
    EXPECT_EQ(position.pattern, 1);
    EXPECT_EQ(position.row, 0);
    const std::vector<std::int16_t> rest = renderInPieces(h.player, {5000});
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + 2 * position.frame));
    EXPECT_EQ(txmSeekOrder(h.player, 3), TxmErrorArgument);
    EXPECT_EQ(txmSeekOrder(h.player, -1), TxmErrorArgument);
}

TEST(XmApiSeek, AnOrderTheSongNeverReachesIsARangeError) {
    // Order 0 jumps straight to order 2, so order 1 never plays.
    xm::Module module = xm::withSample(xm::squareWave(90, 40));
    module.orders = {0, 1, 0};
    module.patterns = {xm::pattern(4, {{49, 1, 0, 0x0B, 2}}), xm::pattern(4)};
    SongHandle h{load(xm::build(module))};
    ASSERT_EQ(h.start(1), TxmOk);
    ASSERT_EQ(txmSeekFrame(h.player, 1000), TxmOk);
    EXPECT_EQ(txmSeekOrder(h.player, 1), TxmErrorRange);
    TxmPosition position{};
    ASSERT_EQ(txmGetPosition(h.player, &position), TxmOk);
    EXPECT_EQ(position.frame, 1000);
    EXPECT_EQ(txmSeekOrder(h.player, 2), TxmOk);
}

TEST(XmApiChannels, MuteAndSoloSilenceExactlyTheNamedChannels) {
    struct Case {
        const char* name;
        std::vector<int> muted;
        std::vector<int> soloed;
        std::vector<int> silent; // the channels emptied in the reference module
    };
    const std::vector<Case> cases = {
        {"mute one", {1}, {}, {1}},
        {"mute two", {0, 2}, {}, {0, 2}},
        {"solo one", {}, {2}, {0, 1, 3}},
        {"solo two, one of them muted", {3}, {1, 3}, {0, 2, 3}},
    };
    SongHandle h{load(busyModule())};
    for (const Case& c : cases) {
        SongHandle reference{load(busyModule(c.silent))};
        const std::vector<std::int16_t> expected = straightRender(reference);
        ASSERT_TRUE(anyNonZero(expected)) << c.name;
        for (int channel = 0; channel < 4; ++channel) {
            ASSERT_EQ(txmSetChannelMuted(h.player, channel, 0), TxmOk);
            ASSERT_EQ(txmSetChannelSolo(h.player, channel, 0), TxmOk);
        }
        for (const int channel : c.muted)
            ASSERT_EQ(txmSetChannelMuted(h.player, channel, 1), TxmOk);
        for (const int channel : c.soloed)
            ASSERT_EQ(txmSetChannelSolo(h.player, channel, 1), TxmOk);
        const std::vector<std::int16_t> got = straightRender(h);
        EXPECT_EQ(got, expected) << c.name;
        TxmChannelState states[4];
        ASSERT_EQ(txmGetChannelStates(h.player, states, 4), TxmOk);
        for (int channel = 0; channel < 4; ++channel) {
            const bool silent = std::find(c.silent.begin(), c.silent.end(), channel) != c.silent.end();
            EXPECT_EQ(states[channel].silenced, silent ? 1 : 0) << c.name << " channel " << channel;
        }
    }
}

TEST(XmApiChannels, StatesShowTheSoundingNotesAndLevels) {
    xm::Module module = xm::withSample(xm::squareWave(100, 40));
    module.channels = 2;
    module.patterns = {xm::pattern(64, {{49, 1, 0x30, 0, 0}})}; // C-4, volume 32, channel 0 only
    SongHandle h{load(xm::build(module))};
    ASSERT_EQ(h.start(1), TxmOk);
    std::vector<std::int16_t> buffer(2 * 3000);
    ASSERT_EQ(txmRender(h.player, buffer.data(), 3000), 3000);
    TxmChannelState states[2];
    ASSERT_EQ(txmGetChannelStates(h.player, states, 2), TxmOk);
    EXPECT_EQ(states[0].note, 49);
    EXPECT_EQ(states[0].instrument, 1);
    EXPECT_EQ(states[0].volume, 32);
    EXPECT_GT(states[0].level, 0);
    EXPECT_EQ(states[1].note, 0);
    EXPECT_EQ(states[1].level, 0);
    ASSERT_EQ(txmSetChannelMuted(h.player, 0, 1), TxmOk);
    ASSERT_EQ(txmRender(h.player, buffer.data(), 3000), 3000);
    ASSERT_EQ(txmGetChannelStates(h.player, states, 2), TxmOk);
    EXPECT_EQ(states[0].level, 0);
    EXPECT_EQ(states[0].silenced, 1);
}

TEST(XmApiChannels, GainScalesTheOutputAndZeroDecibelsChangesNothing) {
    SongHandle h{load(busyModule())};
    const std::vector<std::int16_t> plain = straightRender(h);
    ASSERT_EQ(txmSetGain(h.player, -6.0), TxmOk);
    const std::vector<std::int16_t> quieter = straightRender(h);
    ASSERT_EQ(quieter.size(), plain.size());
    std::int64_t plainSum = 0;
    std::int64_t quieterSum = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plainSum += std::abs(plain[i]);
        quieterSum += std::abs(quieter[i]);
    }
    EXPECT_NEAR(static_cast<double>(quieterSum) / static_cast<double>(plainSum), 0.501, 0.01);
    ASSERT_EQ(txmSetGain(h.player, 0.0), TxmOk);
    EXPECT_EQ(straightRender(h), plain);
    EXPECT_EQ(txmSetGain(h.player, 30.0), TxmErrorArgument);
    EXPECT_EQ(txmSetGain(h.player, -61.0), TxmErrorArgument);
}

// The name fields of a module built by the fixture, written over its zeroes.
std::vector<std::uint8_t> namedModule() {
    xm::Module module = xm::withSample(xm::squareWave(90, 40));
    std::vector<std::uint8_t> bytes = xm::build(module);
    const auto put = [&bytes](std::size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(17, "Song \xE9 title      ");
    put(38, "FastTracker v2.00   ");
    // The instrument header follows the 64 empty rows of pattern 0 (9 header bytes, 4 x 64
    // packed empty cells); the sample header follows the instrument's 263 bytes.
    const std::size_t instrument = 60 + 276 + 9 + 4 * 64;
    put(instrument + 4, std::string("lead", 4) + std::string(18, '\0'));
    put(instrument + 263 + 18, std::string("square wave") + std::string(11, ' '));
    return bytes;
}

TEST(XmApiInfo, SongInstrumentAndSampleNamesAndCounts) {
    SongHandle h{load(namedModule())};
    TxmModuleInfo info{};
    ASSERT_EQ(txmGetModuleInfo(h.song, &info), TxmOk);
    EXPECT_STREQ(info.title, "Song \xE9 title");
    EXPECT_STREQ(info.tracker, "FastTracker v2.00");
    EXPECT_EQ(info.channels, 4);
    EXPECT_EQ(info.orders, 1);
    EXPECT_EQ(info.patterns, 1);
    EXPECT_EQ(info.instruments, 1);
    EXPECT_EQ(info.defaultSpeed, 6);
    EXPECT_EQ(info.defaultBpm, 125);
    TxmInstrumentInfo instrument{};
    ASSERT_EQ(txmGetInstrumentInfo(h.song, 1, &instrument), TxmOk);
    EXPECT_STREQ(instrument.name, "lead");
    EXPECT_EQ(instrument.samples, 1);
    TxmSampleInfo sample{};
    ASSERT_EQ(txmGetSampleInfo(h.song, 1, 0, &sample), TxmOk);
    EXPECT_STREQ(sample.name, "square wave");
    EXPECT_EQ(sample.length, 40u);
    EXPECT_EQ(sample.loopLength, 40u);
    EXPECT_EQ(sample.volume, 64);
    EXPECT_EQ(sample.bits, 8);
    EXPECT_EQ(sample.panning, 128);
    EXPECT_EQ(info.formatVersion, 0x0104);
    std::int32_t rows = 0;
    ASSERT_EQ(txmGetPatternRows(h.song, 0, &rows), TxmOk);
    EXPECT_EQ(rows, 64);
}

TEST(XmApiInfo, PatternCellsAsTheFileStoresThem) {
    xm::Module module = xm::withSample(xm::squareWave(90, 40));
    module.channels = 2;
    module.patterns = {
        xm::pattern(4, {{49, 1, 0x40, 0x0C, 0x20}, {97, 0, 0, 0, 0}, {}, {96, 2, 0xC8, 0x0E, 0x91}})};
    SongHandle h{load(xm::build(module))};
    TxmCell cells[3] = {};
    ASSERT_EQ(txmGetPatternRow(h.song, 0, 0, cells, 3), TxmOk); // more asked than the song has
    EXPECT_EQ(cells[0].note, 49);
    EXPECT_EQ(cells[0].instrument, 1);
    EXPECT_EQ(cells[0].volume, 0x40);
    EXPECT_EQ(cells[0].effect, 0x0C);
    EXPECT_EQ(cells[0].parameter, 0x20);
    EXPECT_EQ(cells[1].note, 97); // key off
    ASSERT_EQ(txmGetPatternRow(h.song, 0, 1, cells, 2), TxmOk);
    EXPECT_EQ(cells[1].note, 96);
    EXPECT_EQ(cells[1].effect, 0x0E);
    std::int32_t pattern = -1;
    ASSERT_EQ(txmGetOrderPattern(h.song, 0, &pattern), TxmOk);
    EXPECT_EQ(pattern, 0);
}

TEST(XmApiErrors, MisuseGivesErrorCodes) {
    SongHandle h{load(busyModule())};
    TxmModule* song = h.song;
    TxmPlayer* player = h.player;
    std::int16_t buffer[64] = {};
    TxmPosition position{};
    TxmChannelState states[4];
    TxmCell cells[4];
    std::int32_t value = 0;
    std::int64_t frames = 0;
    TxmModuleInfo info{};
    TxmInstrumentInfo instrument{};
    TxmSampleInfo sample{};
    TxmPlayer* made = reinterpret_cast<TxmPlayer*>(std::uintptr_t{1}); // must be overwritten
    // Null pointers and values out of range.
    EXPECT_EQ(txmRender(nullptr, buffer, 32), TxmErrorArgument);
    EXPECT_EQ(txmCreatePlayer(nullptr, rate, 1, &made), TxmErrorArgument);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(txmCreatePlayer(song, 3999, 1, &made), TxmErrorArgument);
    EXPECT_EQ(txmCreatePlayer(song, 96001, 1, &made), TxmErrorArgument);
    EXPECT_EQ(txmCreatePlayer(song, rate, -1, &made), TxmErrorArgument);
    EXPECT_EQ(txmCreatePlayer(song, rate, 1, nullptr), TxmErrorArgument);
    EXPECT_EQ(txmGetModuleInfo(song, nullptr), TxmErrorArgument);
    EXPECT_EQ(txmGetModuleInfo(nullptr, &info), TxmErrorArgument);
    EXPECT_EQ(txmGetInstrumentInfo(song, 0, &instrument), TxmErrorArgument);
    EXPECT_EQ(txmGetInstrumentInfo(song, 3, &instrument), TxmErrorArgument);
    EXPECT_EQ(txmGetSampleInfo(song, 1, 1, &sample), TxmErrorArgument);
    EXPECT_EQ(txmGetSampleInfo(song, 1, -1, &sample), TxmErrorArgument);
    EXPECT_EQ(txmGetPatternRows(song, 2, &value), TxmErrorArgument);
    EXPECT_EQ(txmGetPatternRow(song, 0, 16, cells, 4), TxmErrorArgument);
    EXPECT_EQ(txmGetPatternRow(song, 0, -1, cells, 4), TxmErrorArgument);
    EXPECT_EQ(txmGetPatternRow(song, 0, 0, nullptr, 4), TxmErrorArgument);
    EXPECT_EQ(txmGetOrderPattern(song, 3, &value), TxmErrorArgument);
    EXPECT_EQ(txmGetLength(song, rate, 0, &frames), TxmErrorArgument);
    EXPECT_EQ(txmGetLength(song, 100, 1, &frames), TxmErrorArgument);
    EXPECT_EQ(txmSetChannelMuted(player, 4, 1), TxmErrorArgument);
    EXPECT_EQ(txmSetChannelSolo(player, -1, 1), TxmErrorArgument);
    EXPECT_EQ(txmGetChannelStates(player, nullptr, 4), TxmErrorArgument);
    EXPECT_EQ(txmGetPosition(player, nullptr), TxmErrorArgument);
    EXPECT_EQ(txmWarningText(song, 0, nullptr), nullptr);
    EXPECT_EQ(txmFreeModule(nullptr), TxmErrorArgument);
    EXPECT_EQ(txmFreePlayer(nullptr), TxmErrorArgument);
    EXPECT_EQ(txmRender(player, nullptr, 32), TxmErrorArgument);
    EXPECT_EQ(txmRender(player, buffer, -1), TxmErrorArgument);
    EXPECT_EQ(txmRender(player, buffer, 0), 0);
    // A module is not a player, nor a player a module: the kinds are told apart.
    EXPECT_EQ(txmRender(reinterpret_cast<TxmPlayer*>(song), buffer, 32), TxmErrorArgument);
    EXPECT_EQ(txmGetModuleInfo(reinterpret_cast<TxmModule*>(player), &info), TxmErrorArgument);
    // Pointers the library never gave out.
    int local = 0;
    EXPECT_EQ(txmGetModuleInfo(reinterpret_cast<TxmModule*>(&local), &info), TxmErrorArgument);
    EXPECT_EQ(txmRender(reinterpret_cast<TxmPlayer*>(&local), buffer, 32), TxmErrorArgument);
    // A module with players is not freed; the players first.
    EXPECT_EQ(txmFreeModule(song), TxmErrorState);
    EXPECT_EQ(txmGetModuleInfo(song, &info), TxmOk);
    EXPECT_EQ(txmGetPosition(player, &position), TxmOk);
    EXPECT_EQ(txmGetChannelStates(player, states, 4), TxmOk);
    EXPECT_STRNE(txmResultText(TxmErrorRange), txmResultText(12345));
}

// Handles are never confused: after thousands of loads and frees, every freed module and player is
// refused, also when the next load happens to get the same memory.
TEST(XmApiErrors, FreedHandlesStayRefusedThroughThousandsOfCycles) {
    const std::vector<std::uint8_t> bytes = busyModule();
    std::vector<TxmModule*> freedModules;
    std::vector<TxmPlayer*> freedPlayers;
    for (int cycle = 0; cycle < 3000; ++cycle) {
        TxmModule* module = load(bytes);
        ASSERT_NE(module, nullptr);
        TxmPlayer* player = nullptr;
        ASSERT_EQ(txmCreatePlayer(module, rate, 1, &player), TxmOk);
        for (TxmModule* old : freedModules)
            ASSERT_NE(old, module) << "cycle " << cycle;
        ASSERT_EQ(txmFreePlayer(player), TxmOk);
        ASSERT_EQ(txmFreeModule(module), TxmOk);
        if (cycle % 100 == 0) {
            freedModules.push_back(module);
            freedPlayers.push_back(player);
        }
    }
    // One live module at the end, perhaps in the memory of a freed one.
    SongHandle live{load(bytes)};
    TxmModuleInfo info{};
    std::int16_t buffer[8] = {};
    for (TxmModule* old : freedModules) {
        EXPECT_EQ(txmGetModuleInfo(old, &info), TxmErrorArgument);
        EXPECT_EQ(txmWarningCount(old), 0);
        EXPECT_EQ(txmFreeModule(old), TxmErrorArgument);
    }
    for (TxmPlayer* old : freedPlayers) {
        EXPECT_EQ(txmRender(old, buffer, 4), TxmErrorArgument);
        EXPECT_EQ(txmFreePlayer(old), TxmErrorArgument);
    }
    EXPECT_EQ(txmGetModuleInfo(live.song, &info), TxmOk);
}

TEST(XmApiErrors, BadInputIsRefusedWithAReason) {
    const std::vector<std::uint8_t> good = busyModule();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        TxmResult result;
    };
    std::vector<std::uint8_t> wrongSignature = good;
    wrongSignature[3] = 'x';
    std::vector<std::uint8_t> tooManyChannels = good;
    tooManyChannels[68] = 0x2C; // 300
    tooManyChannels[69] = 0x01;
    const std::vector<Case> cases = {
        {"empty", {}, TxmErrorModule},
        {"a few bytes", {'E', 'x', 't'}, TxmErrorModule},
        {"cut inside the signature", {good.begin(), good.begin() + 16}, TxmErrorModule},
        {"wrong signature", wrongSignature, TxmErrorModule},
        {"more channels than voices", tooManyChannels, TxmErrorModule},
    };
    for (const Case& c : cases) {
        TxmModule* song = reinterpret_cast<TxmModule*>(std::uintptr_t{1}); // must be overwritten
        char error[128] = "";
        EXPECT_EQ(txmLoadMemory(c.bytes.data(), c.bytes.size(), &song, error, sizeof error), c.result)
            << c.name;
        EXPECT_EQ(song, nullptr) << c.name;
        EXPECT_GT(std::strlen(error), 5u) << c.name;
    }
    TxmModule* song = nullptr;
    char tiny[8];
    EXPECT_EQ(txmLoadMemory(nullptr, 10, &song, tiny, sizeof tiny), TxmErrorArgument);
    EXPECT_LT(std::strlen(tiny), sizeof tiny);
    EXPECT_EQ(txmLoadMemory(good.data(), good.size(), nullptr, nullptr, 0), TxmErrorArgument);
    EXPECT_EQ(txmLoadFile("/nonexistent/song.xm", &song, tiny, sizeof tiny), TxmErrorFile);
    EXPECT_EQ(txmLoadFile(std::filesystem::temp_directory_path().string().c_str(), &song, nullptr, 0),
              TxmErrorFile);
    EXPECT_EQ(txmLoadFile(nullptr, &song, nullptr, 0), TxmErrorArgument);
}

// A module cut short loads, plays, and says where the file ends: its size and the part of the module
// the loader was reading when it asked for bytes past the end, by a read or by a seek.
TEST(XmApiErrors, ATruncatedFileLoadsWithAWarningOfWhereItEnds) {
    const std::vector<std::uint8_t> busy = busyModule();
    // busyModule's last instrument: its header, one sample header, then that sample's 23 bytes.
    const std::size_t lastSampleBytes = 23;
    const std::size_t lastSampleHeader = busy.size() - lastSampleBytes - sizeof(xmfile::SampleHeader);
    const std::size_t lastInstrument = lastSampleHeader - xmfile::instrumentHeaderSize;
    const std::size_t firstPattern = sizeof(xmfile::Header);
    // A last instrument without samples whose header states the full size: only the seek over its
    // unread end goes past the end of the file.
    xm::Module emptyLast = xm::withSample(xm::squareWave(90, 40));
    emptyLast.patterns = {xm::pattern(16, {{49, 1, 0, 0, 0}})};
    emptyLast.instruments.push_back(xm::instrument({}));
    emptyLast.instruments.back().headerSize = xmfile::instrumentHeaderSize;
    const std::vector<std::uint8_t> seekOnly = xm::build(emptyLast);
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& module;
        std::size_t keep; // bytes left of it
        const char* part;
    };
    const std::vector<Case> cases = {
        {"the last sample lacks 3 bytes", busy, busy.size() - 3, "instrument 2's sample data"},
        {"cut 10 bytes into the last sample header", busy, lastSampleHeader + 10, "instrument 2's header"},
        // The seek to the end of the instrument header goes past the end first.
        {"cut 40 bytes into the last instrument header", busy, lastInstrument + 40, "instrument 2's header"},
        {"an empty instrument header cut 100 bytes short", seekOnly, seekOnly.size() - 100,
         "instrument 2's header"},
        {"cut 4 bytes into the first pattern", busy, firstPattern + 4, "pattern 0"},
        {"cut inside the header", busy, 100, "the header"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.module.begin(),
                                              c.module.begin() + static_cast<std::ptrdiff_t>(c.keep));
        SongHandle h{load(bytes)};
        ASSERT_NE(h.song, nullptr) << c.name;
        ASSERT_EQ(txmWarningCount(h.song), 1) << c.name;
        TxmWarningKind kind{};
        const char* text = txmWarningText(h.song, 0, &kind);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(kind, TxmWarningTruncated) << c.name;
        EXPECT_EQ(std::string(text), "the file ends after " + std::to_string(c.keep) + " bytes, while " +
                                         c.part + " is being read; the missing data is read as zeroes")
            << c.name;
    }
    // Cut inside its last sample, the module still plays.
    SongHandle cut{load(std::vector<std::uint8_t>(busy.begin(), busy.end() - 3))};
    EXPECT_TRUE(anyNonZero(straightRender(cut)));
    for (const auto* whole : {&busy, &seekOnly}) {
        SongHandle h{load(*whole)};
        EXPECT_EQ(txmWarningCount(h.song), 0);
    }
}

TEST(XmApiErrors, LoadingAFileEqualsLoadingItsBytes) {
    const std::vector<std::uint8_t> bytes = busyModule();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "xm_api_test_busy.xm";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    TxmModule* loaded = nullptr;
    ASSERT_EQ(txmLoadFile(path.string().c_str(), &loaded, nullptr, 0), TxmOk);
    std::filesystem::remove(path);
    SongHandle fromFile{loaded};
    SongHandle fromMemory{load(bytes)};
    EXPECT_EQ(straightRender(fromFile), straightRender(fromMemory));
}

// Random damage to a module: every load either fails with a reason or gives a song that renders,
// seeks and reports its channels without a fault (the sanitizer builds check the memory).
TEST(XmApiErrors, DamagedModulesNeverFault) {
    const std::vector<std::uint8_t> good = busyModule();
    int loaded = 0;
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(next() % 8);
        for (int k = 0; k < changes; ++k)
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
        if (round % 4 == 0) bytes.resize(next() % bytes.size());
        TxmModule* song = nullptr;
        char error[128] = "";
        if (txmLoadMemory(bytes.data(), bytes.size(), &song, error, sizeof error) != TxmOk) {
            EXPECT_NE(error[0], '\0') << "round " << round;
            continue;
        }
        TxmModuleInfo info{};
        ASSERT_EQ(txmGetModuleInfo(song, &info), TxmOk);
        TxmPlayer* player = nullptr;
        ASSERT_EQ(txmCreatePlayer(song, 8000, 1, &player), TxmOk);
        std::vector<std::int16_t> buffer(2 * 4000);
        EXPECT_GE(txmRender(player, buffer.data(), 4000), 0);
        EXPECT_NE(txmSeekFrame(player, 2000), TxmErrorArgument);
        std::vector<TxmChannelState> states(static_cast<std::size_t>(info.channels));
        EXPECT_EQ(txmGetChannelStates(player, states.data(), info.channels), TxmOk);
        EXPECT_EQ(txmFreePlayer(player), TxmOk);
        for (std::int32_t p = 0; p < info.patterns; ++p) {
            std::int32_t rows = 0;
            ASSERT_EQ(txmGetPatternRows(song, p, &rows), TxmOk);
            std::vector<TxmCell> cells(static_cast<std::size_t>(info.channels));
            for (std::int32_t r = 0; r < rows; ++r)
                ASSERT_EQ(txmGetPatternRow(song, p, r, cells.data(), info.channels), TxmOk);
        }
        EXPECT_EQ(txmFreeModule(song), TxmOk);
        ++loaded;
    }
    EXPECT_GT(loaded, 100); // most damage leaves a playable module: the play paths are exercised
}

const std::filesystem::path corpusDir = INTRO_CORPUS_DIR;

std::vector<std::filesystem::path> corpusModules() {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(corpusDir)) {
        for (const auto& entry : std::filesystem::directory_iterator(corpusDir))
            if (entry.path().extension() == ".xm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every real module: the render ends at the scanned length, a seek into the middle goes on with
// the samples of the straight render, and the names come through.
TEST(CorpusXmApi, RenderSeekAndNamesOnRealModules) {
    const std::vector<std::filesystem::path> files = corpusModules();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << corpusDir;
    constexpr std::int32_t corpusRate = 22050;
    int namedInstruments = 0;
    for (const auto& path : files) {
        TxmModule* loaded = nullptr;
        ASSERT_EQ(txmLoadFile(path.string().c_str(), &loaded, nullptr, 0), TxmOk) << path;
        SongHandle h{loaded};
        std::int64_t length = 0;
        ASSERT_EQ(txmGetLength(h.song, corpusRate, 1, &length), TxmOk);
        ASSERT_EQ(h.start(1, corpusRate), TxmOk);
        const std::vector<std::int16_t> straight = renderInPieces(h.player, {1 << 20}, 20 * 60 * corpusRate);
        EXPECT_EQ(static_cast<std::int64_t>(straight.size() / 2), length) << path;
        const std::int64_t target = length / 3 + 17;
        ASSERT_EQ(txmSeekFrame(h.player, target), TxmOk) << path;
        const std::vector<std::int16_t> rest = renderInPieces(h.player, {1001}, 20 * 60 * corpusRate);
        ASSERT_EQ(rest.size() + static_cast<std::size_t>(2 * target), straight.size()) << path;
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + 2 * target)) << path;
        TxmModuleInfo info{};
        ASSERT_EQ(txmGetModuleInfo(h.song, &info), TxmOk);
        for (std::int32_t i = 1; i <= info.instruments; ++i) {
            TxmInstrumentInfo instrument{};
            ASSERT_EQ(txmGetInstrumentInfo(h.song, i, &instrument), TxmOk);
            namedInstruments += instrument.name[0] != '\0' ? 1 : 0;
        }
    }
    EXPECT_GT(namedInstruments, 10);
}

// A player's position on a device in frames; -1 when it cannot be read.
std::int64_t heardFrame(TxmPlayer* player) {
    TxmPosition position{};
    return txmGetPosition(player, &position) == TxmOk ? position.frame : -1;
}

// Polls for up to 5 s until the player's position on its device passes `frame`.
bool passesWithin5Seconds(TxmPlayer* player, std::int64_t frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (heardFrame(player) <= frame && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return heardFrame(player) > frame;
}

struct DeviceHandle {
    TxmDevice* device = nullptr;
    ~DeviceHandle() { txmCloseDevice(device); }
};

TxmDevice* openSilentDevice() {
    TxmDevice* device = nullptr;
    const TxmDeviceOptions options{0, 1};
    EXPECT_EQ(txmOpenDevice(rate, &options, &device), TxmOk);
    return device;
}

// Pausing a device holds its players' positions however long the pause lasts; resuming goes on
// from that frame, the paused time left out. Pausing twice and resuming a playing device change
// nothing.
TEST(AudioThreadXmApi, PausingHoldsThePositionAndResumingGoesOnFromIt) {
    using Clock = std::chrono::steady_clock;
    SongHandle h{load(busyModule())};
    ASSERT_EQ(h.start(0), TxmOk);
    DeviceHandle out{openSilentDevice()};
    ASSERT_EQ(txmAttachPlayer(out.device, h.player), TxmOk);
    ASSERT_TRUE(passesWithin5Seconds(h.player, 0));
    ASSERT_EQ(txmSetDevicePaused(out.device, 1), TxmOk);
    ASSERT_EQ(txmSetDevicePaused(out.device, 1), TxmOk);
    const std::int64_t held = heardFrame(h.player);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(heardFrame(h.player), held);
    const Clock::time_point resumed = Clock::now();
    ASSERT_EQ(txmSetDevicePaused(out.device, 0), TxmOk);
    ASSERT_EQ(txmSetDevicePaused(out.device, 0), TxmOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::int64_t after = heardFrame(h.player);
    const double playedSeconds = std::chrono::duration<double>(Clock::now() - resumed).count();
    EXPECT_GT(after, held);
    // Counting the 400 ms of pause as well would put it that much further on.
    EXPECT_LE(after - held, static_cast<std::int64_t>(playedSeconds * rate) + 1);
}

// A device on the silent wave-out: it runs, a player's position grows from the device's counter,
// and seeks, mutes and a detach are taken while the audio thread mixes.
TEST(AudioThreadXmApi, TheDevicePlaysSeeksAndLetsGo) {
    SongHandle h{load(busyModule())};
    ASSERT_EQ(h.start(0), TxmOk);
    DeviceHandle out{openSilentDevice()};
    ASSERT_EQ(txmAttachPlayer(out.device, h.player), TxmOk);
    std::int16_t buffer[64] = {};
    EXPECT_EQ(txmRender(h.player, buffer, 32), TxmErrorState) << "the device renders it";
    EXPECT_EQ(txmAttachPlayer(out.device, h.player), TxmErrorState) << "on one device at a time";
    ASSERT_TRUE(passesWithin5Seconds(h.player, 0));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(txmSeekFrame(h.player, 1000 * i), TxmOk);
        ASSERT_EQ(txmSetChannelMuted(h.player, i % 4, i % 2), TxmOk);
        TxmChannelState states[4];
        ASSERT_EQ(txmGetChannelStates(h.player, states, 4), TxmOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_EQ(txmSeekOrder(h.player, 1), TxmOk);
    EXPECT_EQ(txmGetDeviceStatus(out.device), TxmOk);
    ASSERT_EQ(txmDetachPlayer(out.device, h.player), TxmOk);
    EXPECT_EQ(txmDetachPlayer(out.device, h.player), TxmErrorState);
    EXPECT_EQ(txmRender(h.player, buffer, 32), 32) << "pulled again once detached";
    // A player freed while attached leaves the device first; a closed device is refused.
    ASSERT_EQ(txmAttachPlayer(out.device, h.player), TxmOk);
    ASSERT_EQ(txmFreePlayer(h.player), TxmOk);
    h.player = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(txmCloseDevice(out.device), TxmOk);
    EXPECT_EQ(txmCloseDevice(out.device), TxmErrorArgument);
    EXPECT_EQ(txmSetDevicePaused(out.device, 1), TxmErrorArgument);
    out.device = nullptr;
}

} // namespace
