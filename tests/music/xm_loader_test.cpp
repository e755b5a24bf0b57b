// Tests of the XM loader: header, patterns and cells, instruments, samples, and the bounds on
// what a hostile file can say.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "music/module/byte_stream.h"
#include "music/module/xm_format.h"
#include "music/module/xm_loader.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"
#include "music/parts/stream_callbacks.h"
#include "tests/support/xm_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds XM files in memory with the test builder, loads them with xm::load and checks what comes
// back: header fields, packed and unpacked cells, pattern counts, instrument, envelope and sample
// fields, loop limits, delta decoding, the loop guard and the sample-data hook. The small helpers
// here wrap the build-then-load step; loadOk and refusal only EXPECT, so each caller still asserts
// before dereferencing. fullModule, expectPlayable and describe serve the truncation and
// corruption sweeps, which load every cut or altered copy of one file and check it against the
// limits playback indexes by. hookCalls, byteCounts and seekOrigins are shared state that each
// test using them clears before its load.
xm::Module oneChannel(const Bytes& rawData, std::uint16_t rows) {
    xm::Module module;
    module.channels = 1;
    module.patterns[0].rows = rows;
    module.patterns[0].rawData = rawData;
    return module;
}

// Loads the built file and reports the loader's error text on failure; the check is non-fatal, so
// the returned pointer may be empty and callers must ASSERT on it before use.
xm::ModulePtr loadOk(const xm::Module& module) {
    std::string error;
    xm::ModulePtr song = xm::load(xm::build(module), &error);
    EXPECT_TRUE(song) << error;
    return song;
}

// Expects the load to fail and hands back the error text, so the caller can look for the part that
// names the reason.
std::string refusal(const xm::Module& module) {
    std::string error;
    xm::ModulePtr song = xm::load(xm::build(module), &error);
    EXPECT_FALSE(song);
    return error;
}

// Every header field is set to a value other than the builder's default, so a field left unread
// would show up as a mismatch.
TEST(XmLoader, ReadsTheHeader) {
    xm::Module module;
    module.channels = 6;
    module.orders = {0, 1, 0, 1};
    module.restartPosition = 2;
    module.flags = 1;
    module.speed = 3;
    module.bpm = 137;
    module.patterns = {xm::pattern(16), xm::pattern(32)};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    // Song length comes from the four order entries given, as the module sets no explicit length.
    EXPECT_EQ(song->songLength, 4);
    EXPECT_EQ(song->restartPosition, 2);
    EXPECT_EQ(song->channelCount, 6);
    EXPECT_EQ(song->songFlags, 1);
    EXPECT_EQ(song->defaultSpeed, 3);
    EXPECT_EQ(song->defaultBpm, 137);
    EXPECT_EQ(song->orderTable[1], 1);
    // Used pattern count is the highest played order entry plus one: entries 0 and 1 give 2.
    EXPECT_EQ(song->usedPatternCount, 2);
    EXPECT_EQ(song->patternCount, 2);
    EXPECT_EQ(song->patterns[0].rows, 16);
    EXPECT_EQ(song->patterns[1].rows, 32);
    EXPECT_EQ(song->instrumentCount, 0);
    // The global volume is not a header field here; the loader starts every song at 64.
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_TRUE(song->warnings.empty());
}

// Flips bit 0x20 in one signature byte at a time, so each position is tested alone against the
// signature.
TEST(XmLoader, RefusesAnyDifferenceInTheSignature) {
    const std::string signature = "Extended Module: ";
    for (std::size_t i = 0; i < signature.size(); ++i) {
        xm::Module module;
        module.signature = signature;
        module.signature[i] = static_cast<char>(module.signature[i] ^ 0x20);
        const std::string error = refusal(module);
        // The trailing space keeps "byte 1 " from matching inside "byte 10 ", so the error must
        // name exactly the changed position.
        EXPECT_NE(error.find("byte " + std::to_string(i) + " "), std::string::npos) << error;
    }
}

// Raw bytes for a one-channel pattern, its row count and the cells expected at its start; cells
// after those listed are not checked.
struct CellCase {
    const char* name;
    Bytes raw;
    std::uint16_t rows;
    std::vector<PatternCell> expected; // the first cells of the pattern
};

TEST(XmLoader, DecodesPackedAndUnpackedCells) {
    // A byte with 0x80 set is a packed cell whose low bits pick the fields that follow: 0x01 note,
    // 0x02 instrument, 0x04 volume, 0x08 effect, 0x10 parameter, as the single-field cases show.
    // Note 97 turns into 255, notes 98 to 254 and instruments above 128 turn into 0, and rows with
    // no data left stay empty.
    const CellCase cases[] = {
        {"0x80 alone is an empty cell of one byte", {0x80, 0x81, 5}, 2, {{}, {5, 0, 0, 0, 0}}},
        {"0x9F reads all five fields", {0x9F, 1, 2, 3, 4, 5, 0x81, 6}, 2, {{1, 2, 3, 4, 5}, {6, 0, 0, 0, 0}}},
        {"an unpacked cell starting with 0 takes five bytes",
         {0, 2, 3, 4, 5, 0x81, 7},
         2,
         {{0, 2, 3, 4, 5}, {7, 0, 0, 0, 0}}},
        {"unpacked cell", {49, 1, 0x40, 0x0F, 0x06}, 1, {{49, 1, 0x40, 0x0F, 0x06}}},
        {"single fields",
         {0x82, 9, 0x84, 0x30, 0x88, 0x0A, 0x90, 0x77},
         4,
         {{0, 9, 0, 0, 0}, {0, 0, 0x30, 0, 0}, {0, 0, 0, 0x0A, 0}, {0, 0, 0, 0, 0x77}}},
        {"note 97 is key-off", {0x81, 97}, 1, {{255, 0, 0, 0, 0}}},
        {"notes 1 and 96 stay", {0x81, 1, 0x81, 96}, 2, {{1, 0, 0, 0, 0}, {96, 0, 0, 0, 0}}},
        {"note 255 stays key-off", {0x81, 255}, 1, {{255, 0, 0, 0, 0}}},
        {"notes 98 and 254 are no note", {0x81, 98, 0x81, 254}, 2, {{}, {}}},
        {"instrument 129 is none, 128 stays", {0x82, 129, 0x82, 128}, 2, {{}, {0, 128, 0, 0, 0}}},
        {"instrument 255 is none", {0x82, 255}, 1, {{}}},
        {"data cut short leaves empty cells", {0x81}, 2, {{}, {}}},
    };
    // Each case is loaded on its own one-channel module, so cell i is row i.
    for (const CellCase& c : cases) {
        xm::ModulePtr song = loadOk(oneChannel(c.raw, c.rows));
        ASSERT_TRUE(song) << c.name;
        ASSERT_EQ(song->patterns[0].rows, c.rows) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const PatternCell& got = song->patterns[0].cells[i];
            const PatternCell& want = c.expected[i];
            EXPECT_EQ(got.note, want.note) << c.name << ", cell " << i;
            EXPECT_EQ(got.instrument, want.instrument) << c.name << ", cell " << i;
            EXPECT_EQ(got.volumeColumn, want.volumeColumn) << c.name << ", cell " << i;
            EXPECT_EQ(got.effectType, want.effectType) << c.name << ", cell " << i;
            EXPECT_EQ(got.effectParameter, want.effectParameter) << c.name << ", cell " << i;
        }
    }
}

// With three channels and two rows, cell index is row times 3 plus channel, so notes 1 to 6 must
// come back in the order they were written.
TEST(XmLoader, CellsLieRowByRowWithAllChannelsOfARow) {
    xm::Module module;
    module.channels = 3;
    module.patterns[0].rows = 2;
    module.patterns[0].cells = {xm::note(1), xm::note(2), xm::note(3), xm::note(4), xm::note(5), xm::note(6)};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(song->patterns[0].cells[i].note, i + 1);
    }
}

// The first pattern states no packed data at all, yet the second pattern's note 13 must still be
// found, so the loader reads its next header straight after the empty one.
TEST(XmLoader, PackedSizeZeroConsumesOnlyTheHeader) {
    xm::Module module;
    module.channels = 1;
    module.orders = {0, 1};
    // Both patterns are given empty or tiny raw data so the stated packed size alone decides what
    // the loader consumes.
    module.patterns = {xm::rawPattern(4, Bytes{}), xm::rawPattern(1, Bytes{0x81, 13})};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->patterns[0].rows, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(song->patterns[0].cells[i].note, 0);
    }
    EXPECT_EQ(song->patterns[1].cells[0].note, 13);
}

TEST(XmLoader, PackedSizeIsNotUsedToReposition) {
    xm::Module module;
    module.channels = 1;
    module.orders = {0, 1};
    // The first pattern claims 100 bytes but its one cell needs two: the next header follows them.
    module.patterns = {xm::rawPattern(1, Bytes{0x81, 3}, 100), xm::rawPattern(1, Bytes{0x81, 4})};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    // Note 4 is found only if the second header is read right after the two bytes the first cell
    // used, not 100 bytes on.
    EXPECT_EQ(song->patterns[1].cells[0].note, 4);
}

// Thirty patterns are stored but a played order names pattern 40; the loader fills 30 to 40 with
// empty patterns so every played entry is backed.
TEST(XmLoader, OrderTableNamingMissingPatternsAddsEmptyOnes) {
    xm::Module module;
    module.channels = 2;
    module.patterns.assign(30, xm::pattern(8));
    module.orders = {0, 40, 50};
    module.songLength = 2; // the 50 is not played and does not count
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    // Order entries 0 and 40 are played, so 40 plus one gives 41; the 50 beyond the song length is
    // ignored.
    EXPECT_EQ(song->usedPatternCount, 41);
    EXPECT_EQ(song->patternCount, 41);
    for (int p = 30; p <= 40; ++p) {
        EXPECT_EQ(song->patterns[p].rows, 64) << p;
        ASSERT_TRUE(song->patterns[p].cells) << p;
        // Two channels of 64 rows give 128 cells, so index 127 is the last cell of an added
        // pattern.
        EXPECT_EQ(song->patterns[p].cells[2 * 64 - 1].note, 0) << p;
    }
    // The last stored pattern keeps its own 8 rows; only the added ones get 64.
    EXPECT_EQ(song->patterns[29].rows, 8);
}

// Order entry 1 gives a used count of 2, but five patterns are stored, so all five are kept.
TEST(XmLoader, FilePatternCountWinsWhenLarger) {
    xm::Module module;
    module.patterns.assign(5, xm::pattern(2));
    module.orders = {1};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->usedPatternCount, 2);
    EXPECT_EQ(song->patternCount, 5);
}

// Two samples with the map sending keys 0 and 95 to the second; every other key stays on the
// first.
TEST(XmLoader, ReadsInstrumentFields) {
    xm::Instrument instrument;
    instrument.samples = {xm::sample8({1, 2, 3}), xm::sample8({4, 5})};
    instrument.sampleMap[0] = 1;
    instrument.sampleMap[95] = 1;
    // Envelope fields run points, declared count, sustain, loop start, loop end, type, judging by
    // what the checks below read back.
    instrument.volumeEnvelope = {{{0, 64}, {10, 32}, {20, 0}}, std::nullopt, 1, 0, 2, 7};
    instrument.panningEnvelope = {{{0, 32}, {5, 64}}, std::nullopt, 0, 0, 1, 1};
    instrument.vibratoType = 2;
    instrument.vibratoSweep = 3;
    instrument.vibratoDepth = 4;
    instrument.vibratoRate = 5;
    instrument.fadeout = 0x1234;
    xm::Module module;
    module.instruments = {instrument};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.sampleCount, 2);
    EXPECT_EQ(loaded.sampleMap[0], 1);
    // Keys not set in the builder's map load as sample 0.
    EXPECT_EQ(loaded.sampleMap[1], 0);
    EXPECT_EQ(loaded.sampleMap[95], 1);
    EXPECT_EQ(loaded.volumePointCount, 3);
    EXPECT_EQ(loaded.volumeEnvelope[1].x, 10);
    EXPECT_EQ(loaded.volumeEnvelope[1].y, 32);
    EXPECT_EQ(loaded.volumeSustainPoint, 1);
    EXPECT_EQ(loaded.volumeLoopEndPoint, 2);
    EXPECT_EQ(loaded.volumeType, 7);
    EXPECT_EQ(loaded.panningPointCount, 2);
    EXPECT_EQ(loaded.panningEnvelope[1].y, 64);
    EXPECT_EQ(loaded.panningLoopEndPoint, 1);
    EXPECT_EQ(loaded.panningType, 1);
    EXPECT_EQ(loaded.vibratoType, 2);
    EXPECT_EQ(loaded.vibratoSweep, 3);
    EXPECT_EQ(loaded.vibratoDepth, 4);
    EXPECT_EQ(loaded.vibratoRate, 5);
    // The file's fadeout 0x1234 loads doubled.
    EXPECT_EQ(loaded.fadeout, 0x2468);
    // The builder's 8-bit value 5 comes back as 5 * 256, as 8-bit data is widened to 16 bits.
    EXPECT_EQ(loaded.samples[1]->data[1], 5 * 256);
}

// Unused sample slots hold the address of the one shared emptySample, so they can be compared by
// pointer.
TEST(XmLoader, EmptySlotsPointAtTheSharedEmptySample) {
    xm::Module module;
    module.instruments = {xm::instrument({xm::sample8({1})}), xm::Instrument{}};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    // A real sample gets its own storage rather than the shared empty one.
    EXPECT_NE(song->instruments[0].samples[0], &emptySample);
    for (int slot = 1; slot < 16; ++slot) {
        EXPECT_EQ(song->instruments[0].samples[slot], &emptySample) << slot;
    }
    EXPECT_EQ(song->instruments[1].sampleCount, 0);
    for (int slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(song->instruments[1].samples[slot], &emptySample) << slot;
    }
}

// One volume point and no panning points: both envelopes are switched off whatever type bits the
// file gave.
TEST(XmLoader, EnvelopesOfFewerThanTwoPointsAreOff) {
    xm::Instrument instrument;
    instrument.samples = {xm::sample8({1})};
    instrument.volumeEnvelope = {{{0, 64}}, std::nullopt, 0, 0, 0, 1};
    instrument.panningEnvelope = {{}, std::nullopt, 0, 0, 0, 5};
    xm::Module module;
    module.instruments = {instrument};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].volumeType, 0);
    EXPECT_EQ(song->instruments[0].panningType, 0);
}

// Doubling is done in 16 bits: 0x8000 * 2 is 0x10000, which wraps to 0, and 0xFFFF * 2 is 0x1FFFE,
// which keeps 0xFFFE.
TEST(XmLoader, FadeoutIsDoubledAndWraps) {
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {0x8000, 0}, {0x1234, 0x2468}, {0xFFFF, 0xFFFE}, {0, 0}};
    for (const auto& [file, loaded] : cases) {
        xm::Instrument instrument = xm::instrument({xm::sample8({1})});
        instrument.fadeout = file;
        xm::Module module;
        module.instruments = {instrument};
        xm::ModulePtr song = loadOk(module);
        ASSERT_TRUE(song);
        EXPECT_EQ(song->instruments[0].fadeout, loaded) << file;
    }
}

// Header figures in bytes as stored, the sample type byte, then the expected lengths in elements
// and the loop mode.
struct SampleHeaderCase {
    const char* name;
    std::uint32_t dataBytes;
    std::uint32_t loopStartBytes;
    std::uint32_t loopLengthBytes;
    std::uint8_t type;
    std::uint32_t length;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t loopMode;
};

TEST(XmLoader, WorksOutLengthsAndLoops) {
    // The low two type bits pick the loop and 0x10 marks 16-bit data, whose byte figures are
    // halved. Without a loop, start is 0 and loop length equals the length. A loop of 400 + 300 in
    // 500 elements is cut to 100, and from start 10 a length of 0xFFFFFFFF is cut to 490. A 16-bit
    // loop of one byte halves to 0 elements and becomes no loop.
    const SampleHeaderCase cases[] = {
        {"8-bit without loop", 500, 100, 50, 0, 500, 0, 500, LoopNone},
        {"8-bit forward", 500, 100, 50, 1, 500, 100, 50, LoopForward},
        {"8-bit ping-pong", 500, 100, 50, 2, 500, 100, 50, LoopPingPong},
        {"both loop bits: ping-pong", 500, 100, 50, 3, 500, 100, 50, LoopPingPong},
        {"loop length 0: no loop", 500, 100, 0, 1, 500, 0, 500, LoopNone},
        {"16-bit halves every figure", 1000, 200, 100, 0x11, 500, 100, 50, LoopForward},
        {"16-bit odd byte count drops the odd byte", 1001, 0, 0, 0x10, 500, 0, 500, LoopNone},
        {"16-bit loop of one byte is no loop", 1000, 10, 1, 0x11, 500, 0, 500, LoopNone},
        {"loop running past the end is cut there", 500, 400, 300, 1, 500, 400, 100, LoopForward},
        {"loop starting at the end is no loop", 500, 500, 10, 1, 500, 0, 500, LoopNone},
        {"loop starting far beyond is no loop", 500, 0xFFFFFF00, 0x200, 2, 500, 0, 500, LoopNone},
        {"huge loop length is cut", 500, 10, 0xFFFFFFFF, 1, 500, 10, 490, LoopForward},
    };
    for (const SampleHeaderCase& c : cases) {
        xm::Sample sample;
        // Only the figures are checked here, so the data bytes are all the same.
        sample.data.assign(c.dataBytes, 1);
        sample.loopStartBytes = c.loopStartBytes;
        sample.loopLengthBytes = c.loopLengthBytes;
        sample.type = c.type;
        xm::ModulePtr song = loadOk(xm::withSample(sample));
        ASSERT_TRUE(song) << c.name;
        const Sample& loaded = *song->instruments[0].samples[0];
        EXPECT_EQ(loaded.length, c.length) << c.name;
        EXPECT_EQ(loaded.loopStart, c.loopStart) << c.name;
        EXPECT_EQ(loaded.loopLength, c.loopLength) << c.name;
        EXPECT_EQ(loaded.loopMode, c.loopMode) << c.name;
        // Every sample is held as 16-bit after loading, 8-bit ones included.
        EXPECT_EQ(loaded.sampleBits, 16) << c.name;
    }
}

TEST(XmLoader, OddSixteenBitSampleReadsWholeElementsOnly) {
    // 1001 bytes: 500 elements are read, and the odd byte is where the next sample's data begins.
    xm::Sample first;
    first.type = 0x10;
    first.data.assign(1000, 0);
    first.data[998] = 0x34;
    first.data[999] = 0x12;
    // The 1001st byte goes after the 1000 bytes of whole elements.
    first.data.push_back(0x05);
    xm::Sample second = xm::sample8({7});
    // The second sample's header states a single byte, so its data is the odd byte left over from
    // the first.
    second.lengthBytes = 1;
    xm::Module module;
    module.instruments = {xm::instrument({first, second})};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].samples[0]->length, 500u);
    // All earlier deltas are zero, so element 499 is the delta itself, bytes 0x34 then 0x12 read
    // low byte first.
    EXPECT_EQ(song->instruments[0].samples[0]->data[499], 0x1234);
    // The odd byte 0x05, read as the second sample's first 8-bit delta, widens to 0x05 * 256.
    EXPECT_EQ(song->instruments[0].samples[1]->data[0], 0x05 * 256);
}

TEST(XmLoader, DecodesDeltas) {
    xm::Sample eight;
    // Raw deltas: 1, 1, 1 and 0xFF as -1 give running sums 1, 2, 3, 2, each then times 256.
    eight.data = {1, 1, 1, 0xFF};
    xm::ModulePtr song = loadOk(xm::withSample(eight));
    ASSERT_TRUE(song);
    const Sample& loaded8 = *song->instruments[0].samples[0];
    EXPECT_EQ(loaded8.data[0], 256);
    EXPECT_EQ(loaded8.data[1], 512);
    EXPECT_EQ(loaded8.data[2], 768);
    EXPECT_EQ(loaded8.data[3], 512);

    xm::Sample sixteen;
    sixteen.type = 0x10;
    // 16-bit deltas 0x7FFF, 1 and -1: the sum wraps in 16 bits, 32767 + 1 to -32768, then -32768 -
    // 1 back to 32767.
    sixteen.data = {0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF};
    song = loadOk(xm::withSample(sixteen));
    ASSERT_TRUE(song);
    const Sample& loaded16 = *song->instruments[0].samples[0];
    EXPECT_EQ(loaded16.data[0], 32767);
    EXPECT_EQ(loaded16.data[1], -32768);
    EXPECT_EQ(loaded16.data[2], 32767);
}

// Signed fields keep their sign and panning keeps 200, so none of these are clamped or rescaled.
TEST(XmLoader, SampleHeaderFieldsAreKept) {
    xm::Sample sample = xm::sample8({1, 2});
    sample.volume = 40;
    sample.finetune = -16;
    sample.panning = 200;
    sample.relativeNote = -12;
    xm::ModulePtr song = loadOk(xm::withSample(sample));
    ASSERT_TRUE(song);
    const Sample& loaded = *song->instruments[0].samples[0];
    EXPECT_EQ(loaded.volume, 40);
    EXPECT_EQ(loaded.finetune, -16);
    EXPECT_EQ(loaded.panning, 200);
    EXPECT_EQ(loaded.relativeNote, -12);
}

// The sample type's loop bits, the loop in elements, the guard element's index and the element
// whose value it must hold.
struct GuardCase {
    const char* name;
    std::uint8_t type;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint32_t guard;
    std::uint32_t copied;
};

// Forward loops copy the loop start into the element after the loop; ping-pong copies the loop's
// last element.
TEST(XmLoader, LoopGuardHoldsTheElementPlaybackContinuesWith) {
    const GuardCase cases[] = {
        {"forward 100..199", 1, 100, 100, 200, 100},
        {"ping-pong 100..199", 2, 100, 100, 200, 199},
        {"no loop", 0, 0, 0, 500, 0},
    };
    std::vector<std::int16_t> pcm(500);
    // Values 1 to 500 make every element distinct, so a copy from the wrong place shows.
    std::iota(pcm.begin(), pcm.end(), std::int16_t{1});
    for (const GuardCase& c : cases) {
        xm::Sample sample = xm::sample16(pcm);
        sample.type = static_cast<std::uint8_t>(0x10 | c.type);
        sample.loopStartBytes = 2 * c.loopStart;
        sample.loopLengthBytes = 2 * c.loopLength;
        xm::ModulePtr song = loadOk(xm::withSample(sample));
        ASSERT_TRUE(song) << c.name;
        Sample& loaded = *song->instruments[0].samples[0];
        EXPECT_EQ(loaded.data[c.guard], loaded.data[c.copied]) << c.name;
        // The guard overwrites one element; savedSample keeps what was there, or 0 when the guard
        // lies past the 500 elements of data.
        const std::int32_t replaced = c.guard < 500 ? pcm[c.guard] : 0;
        EXPECT_EQ(loaded.savedSample, replaced) << c.name;
        // The guard elements past the one set stay zero.
        for (std::uint32_t k = 501; k < 508; ++k) {
            EXPECT_EQ(loaded.data[k], 0) << c.name << ", element " << k;
        }
        // Applying it again first puts the replaced value back.
        loaded.loopMode = LoopPingPong;
        applyLoopGuard(loaded);
        EXPECT_EQ(loaded.savedSample, replaced) << c.name;
        EXPECT_EQ(loaded.data[c.guard], loaded.data[c.guard - 1]) << c.name;
    }
}

// The hook's arguments, recorded per call so order and count can be checked.
struct HookCall {
    std::int32_t byteCount;
    std::uint8_t bits;
    std::int32_t instrument;
    std::int32_t sample;
};
// Shared with recordingHook; the test that installs the hook clears it before loading.
std::vector<HookCall> hookCalls;

void recordingHook(std::uint8_t* buffer, std::int32_t byteCount, std::uint8_t bits, std::int32_t instrument,
                   std::int32_t sample) {
    // Only scalar arguments are recorded; the buffer is overwritten below.
    hookCalls.push_back({byteCount, bits, instrument, sample});
    // Final PCM: 1, 1, 1 stays 1, 1, 1 (no delta decoding after a hook).
    for (std::int32_t i = 0; i < byteCount; ++i) {
        buffer[i] = 1;
    }
}

// Instrument 0 has no samples and instrument 1 has an 8-bit, a 16-bit and an empty sample, so the
// hook's instrument and sample indices are zero-based positions in the file.
TEST(XmLoader, SampleDataHookSuppliesFinalData) {
    hookCalls.clear();
    xm::Module module;
    module.instruments = {xm::Instrument{},
                          xm::instrument({xm::sample8({5, 5, 5}), xm::sample16({9, 9}), xm::Sample{}})};
    module.channels = 1;
    module.orders = {0, 1};
    module.patterns.push_back(xm::rawPattern(1, Bytes{0x81, 2}));
    std::string error;
    xm::ModulePtr song = xm::load(xm::build(module), &error, recordingHook);
    ASSERT_TRUE(song) << error;
    ASSERT_EQ(hookCalls.size(), 2u); // the empty sample is not offered
    // Byte counts are what the file stores: three 8-bit bytes, and two 16-bit elements as four
    // bytes.
    EXPECT_EQ(hookCalls[0].byteCount, 3);
    EXPECT_EQ(hookCalls[0].bits, 8);
    EXPECT_EQ(hookCalls[0].instrument, 1);
    EXPECT_EQ(hookCalls[0].sample, 0);
    EXPECT_EQ(hookCalls[1].byteCount, 4);
    EXPECT_EQ(hookCalls[1].bits, 16);
    EXPECT_EQ(hookCalls[1].sample, 1);
    const Sample& eight = *song->instruments[1].samples[0];
    // The hook wrote 1 in every byte; 256 rather than 768 at element 2 shows the bytes were
    // widened without delta sums.
    EXPECT_EQ(eight.data[2], 256);
    const Sample& sixteen = *song->instruments[1].samples[1];
    // Two bytes of 1 read as one 16-bit element give 0x0101.
    EXPECT_EQ(sixteen.data[1], 0x0101);
    // The pattern read alongside the hook calls still loads correctly.
    EXPECT_EQ(song->patterns[1].cells[0].note, 2);
}

struct MalformedCase {
    const char* name;
    xm::Module module;
    const char* reasonPart;
};

// Starts from the builder's default module and applies one change, so each case differs from a
// loadable file in a single field.
xm::Module with(std::function<void(xm::Module&)> change) {
    xm::Module module;
    change(module);
    return module;
}

TEST(XmLoader, RefusesHeadersBeyondItsLimits) {
    xm::Sample huge = xm::sample8({1});
    huge.lengthBytes = 0x7FFFFFFF; // 4 GiB once widened to 16 bits
    // Each case must be refused with an error containing its reason text: more than 256 channels,
    // a song length above 256, an instrument claiming 17 samples, and a sample whose widened size
    // passes the loader's memory limit.
    const MalformedCase cases[] = {
        {"257 channels", with([](xm::Module& m) { m.channels = 257; }), "channel count 257"},
        {"song length 257", with([](xm::Module& m) { m.songLength = 257; }), "song length 257"},
        {"song length 0xFFFF", with([](xm::Module& m) { m.songLength = 0xFFFF; }), "song length 65535"},
        {"17 samples", with([](xm::Module& m) { m.instruments = {xm::instrumentClaiming(17)}; }),
         "17 samples"},
        {"a sample past the memory limit", xm::withSample(huge), "instrument 1 sample 1 would take"},
    };
    for (const MalformedCase& c : cases) {
        const std::string error = refusal(c.module);
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << c.name << ": " << error;
    }
}

// Counts and sizes the format can state and the loader once refused: each loads as stated.
struct StatedCase {
    const char* name;
    xm::Module module;
    std::function<void(const Module&)> expect;
};

// Edge values the format can state that must still load: zero channels, an empty song, 257 stored
// patterns, 129 instruments, an instrument count read as signed, and a 65535-row pattern.
TEST(XmLoader, LoadsWhatTheFormatCanState) {
    const StatedCase cases[] = {
        {"no channels", with([](xm::Module& m) { m.channels = 0; }),
         [](const Module& song) { EXPECT_EQ(song.channelCount, 0); }},
        {"song length 0", with([](xm::Module& m) { m.songLength = 0; }),
         [](const Module& song) {
             EXPECT_EQ(song.songLength, 0);
             EXPECT_EQ(song.usedPatternCount, 0);
             // The default module stores one pattern, so it stays even though nothing is played.
             EXPECT_EQ(song.patternCount, 1);
         }},
        {"257 patterns in the file", with([](xm::Module& m) { m.patterns.assign(257, xm::pattern(2)); }),
         [](const Module& song) {
             EXPECT_EQ(song.patternCount, 257);
             EXPECT_EQ(song.patterns[256].rows, 2);
         }},
        {"129 instruments",
         with([](xm::Module& m) { m.instruments.assign(129, xm::instrument({xm::sample8({5})})); }),
         [](const Module& song) {
             ASSERT_EQ(song.instrumentCount, 129);
             EXPECT_EQ(song.instruments[128].samples[0]->data[0], 5 * 256);
         }},
        {"0xFFFF instruments, a negative count", with([](xm::Module& m) { m.instrumentCount = 0xFFFF; }),
         [](const Module& song) { EXPECT_EQ(song.instrumentCount, -1); }},
        {"a pattern of 65535 rows", with([](xm::Module& m) {
             // The packed size is only tested against 0; the data needs more than 16 bits say.
             m.channels = 1;
             // 65534 one-byte empty cells, then a two-byte cell with note 12 fills rows 0 to 65534
             // of the single channel; the stated packed size is 1.
             Bytes data(65536, xmfile::packedCellFlag);
             data[65534] = xmfile::packedCellFlag | xmfile::cellHasNote;
             data[65535] = 12;
             m.patterns[0] = xm::rawPattern(65535, data, 1);
         }),
         [](const Module& song) {
             ASSERT_EQ(song.patterns[0].rows, 65535);
             EXPECT_EQ(song.patterns[0].cells[65534].note, 12);
         }},
    };
    for (const StatedCase& c : cases) {
        // Names the case in any failure raised inside its expect function.
        SCOPED_TRACE(c.name);
        const xm::ModulePtr song = loadOk(c.module);
        ASSERT_TRUE(song);
        c.expect(*song);
    }
}

// The refusal comes after the first instrument and its sample were read; the error numbers
// instruments from one, so the bad one is "instrument 2".
TEST(XmLoader, SeventeenSamplesAfterGoodInstrumentsFreesEverything) {
    xm::Module module;
    module.instruments = {xm::instrument({xm::sample8({1, 2, 3})}), xm::instrumentClaiming(17)};
    const std::string error = refusal(module);
    EXPECT_NE(error.find("instrument 2"), std::string::npos) << error;
}

// Values the replay would index by or divide by: a restart at the song length, bpm 0, a zero-row
// pattern and an envelope with out-of-range parts.
TEST(XmLoader, BoundsWhatTheReplayWouldIndex) {
    xm::Module module;
    module.orders = {0, 0};
    module.restartPosition = 2; // at the song length
    module.bpm = 0;
    module.patterns[0].rows = 0;
    xm::Instrument instrument;
    instrument.samples = {xm::sample8({1})};
    // Declares 13 points while only 12 are pushed below; sustain is point 12, loop 0 to 1, type 7.
    instrument.volumeEnvelope = {{}, 13, 12, 0, 1, 7};
    // X rises by 4 per point and y equals the index, except point 1 with y 200.
    for (std::uint16_t i = 0; i < 12; ++i) {
        instrument.volumeEnvelope.points.push_back(
            {static_cast<std::uint16_t>(4 * i), i == 1 ? std::uint16_t{200} : i});
    }
    instrument.panningEnvelope = {{{0, 32}, {4, 0}}, std::nullopt, 1, 0, 5, 7};
    module.instruments = {instrument};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    // A restart equal to the song length of 2 resets to 0, bpm 0 becomes 125 and zero rows become
    // 64.
    EXPECT_EQ(song->restartPosition, 0);
    EXPECT_EQ(song->defaultBpm, 125);
    EXPECT_EQ(song->patterns[0].rows, 64);
    const Instrument& loaded = song->instruments[0];
    EXPECT_EQ(loaded.volumePointCount, 12);
    // The y of 200 is clamped to 64.
    EXPECT_EQ(loaded.volumeEnvelope[1].y, 64);
    // Sustain point 12 is beyond 12 points: sustain off, loop kept.
    EXPECT_EQ(loaded.volumeType, 5);
    // Loop end 5 is beyond 2 points: loop off, sustain kept.
    EXPECT_EQ(loaded.panningType, 3);
}

TEST(XmLoader, EnvelopeGoingBackInTimeIsOff) {
    xm::Instrument instrument;
    instrument.samples = {xm::sample8({1})};
    // X goes 0, 10, then back to 5, so the envelope is switched off.
    instrument.volumeEnvelope = {{{0, 64}, {10, 32}, {5, 0}}, std::nullopt, 0, 0, 0, 1};
    xm::Module module;
    module.instruments = {instrument};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].volumeType, 0);
}

TEST(XmLoader, TruncatedSampleKeepsItsDeclaredLengthAndLoop) {
    xm::Sample sample = xm::sample8({1, 2, 3, 4});
    // The header states 1000 bytes while only four are stored.
    sample.lengthBytes = 1000;
    sample.loopStartBytes = 2;
    sample.loopLengthBytes = 500;
    sample.type = xmfile::sampleLoopForward;
    xm::ModulePtr song = loadOk(xm::withSample(sample));
    ASSERT_TRUE(song);
    const Sample& loaded = *song->instruments[0].samples[0];
    // Length and loop follow the header, not the bytes actually present.
    EXPECT_EQ(loaded.length, 1000u);
    EXPECT_EQ(loaded.loopStart, 2u);
    EXPECT_EQ(loaded.loopLength, 500u);
    EXPECT_EQ(loaded.data[3], 4 * 256);
    // Missing deltas are zero: the last value holds, as in a file padded with zeroes.
    EXPECT_EQ(loaded.data[999], 4 * 256);
}

TEST(XmLoader, SampleDataHookGetsTheDeclaredSize) {
    static std::vector<std::int32_t> byteCounts;
    // Static so the non-capturing lambda can reach it; cleared since it outlives each run.
    byteCounts.clear();
    xm::Sample sample = xm::sample16({1, 2});
    sample.lengthBytes = 600;
    const xm::ModulePtr song = xm::load(xm::build(xm::withSample(sample)), nullptr,
                                        [](std::uint8_t*, std::int32_t byteCount, std::uint8_t, std::int32_t,
                                           std::int32_t) { byteCounts.push_back(byteCount); });
    ASSERT_TRUE(song);
    // The hook gets the 600 bytes the header states, not the four bytes stored.
    EXPECT_EQ(byteCounts, std::vector<std::int32_t>{600});
    // 600 bytes of 16-bit data make 300 elements.
    EXPECT_EQ(song->instruments[0].samples[0]->length, 300u);
}

TEST(XmLoader, SampleVolumeIsKeptAsRead) {
    xm::Sample sample = xm::sample8({1});
    sample.volume = 200;
    const xm::ModulePtr song = loadOk(xm::withSample(sample));
    ASSERT_TRUE(song);
    // Volume 200 is above 64 but is kept as the file had it.
    EXPECT_EQ(song->instruments[0].samples[0]->volume, 200);
}

// A tracker may store only the order entries it uses: the patterns start at 60 + H, before the
// end of the 256-entry table that was read.
TEST(XmLoader, ShortHeaderSeeksBackToThePatterns) {
    xm::Module module;
    module.channels = 1;
    module.orders = {1, 0};
    // Header size counts 20 bytes of fields plus the two order bytes stored; with H = 22 the first
    // pattern starts at byte 82, inside the 256-entry table the loader reads.
    module.headerSize = 20 + 2;
    // The second pattern's 0x80 is an empty second row, checked by its row count.
    module.patterns = {xm::rawPattern(1, Bytes{0x81, 11}), xm::rawPattern(2, Bytes{0x81, 22, 0x80})};
    const xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->songLength, 2);
    EXPECT_EQ(song->orderTable[0], 1);
    ASSERT_EQ(song->patternCount, 2);
    EXPECT_EQ(song->patterns[0].cells[0].note, 11);
    ASSERT_EQ(song->patterns[1].rows, 2);
    EXPECT_EQ(song->patterns[1].cells[0].note, 22);
}

// An instrument header that ends after its sample count: the map, envelopes and the rest are
// read past it, and the sample headers are then read from where the header says it ends.
TEST(XmLoader, ShortInstrumentHeaderSeeksBackToItsSamples) {
    xm::Sample sample = xm::sample8({3, 4});
    sample.volume = 33;
    xm::Instrument instrument = xm::instrument({sample});
    // The header ends right after its sample count, which is where the loader must seek back to
    // for the sample headers.
    instrument.headerSize = sizeof(xmfile::InstrumentHeader);
    xm::Module module;
    // A second instrument shows reading carries on from the right place after the seek.
    module.instruments = {instrument, xm::instrument({xm::sample8({6})})};
    const xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    const Sample& first = *song->instruments[0].samples[0];
    ASSERT_EQ(first.length, 2u);
    EXPECT_EQ(first.volume, 33);
    EXPECT_EQ(first.data[1], 4 * 256);
    EXPECT_EQ(song->instruments[1].samples[0]->data[0], 6 * 256);
}

// Module and instrument headers state more bytes than the loader reads; it skips to the stated end
// before the patterns and the sample headers.
TEST(XmLoader, LargerHeaderSizesAreSkipped) {
    xm::Module module;
    module.headerSize = 300;
    module.channels = 1;
    module.patterns[0] = xm::rawPattern(1, Bytes{0x81, 11});
    xm::Instrument instrument;
    instrument.samples = {xm::sample8({3})};
    instrument.headerSize = 400;
    module.instruments = {instrument};
    xm::ModulePtr song = loadOk(module);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->patterns[0].cells[0].note, 11);
    EXPECT_EQ(song->instruments[0].samples[0]->data[0], 3 * 256);
}

// A file with every section filled: two channels, two patterns including a key-off, a 16-bit
// ping-pong sample with an envelope, an empty instrument and an 8-bit one. The sweeps below cut
// and alter this file.
xm::Module fullModule() {
    xm::Module module;
    module.channels = 2;
    module.orders = {0, 1, 0};
    module.patterns = {xm::pattern(4, {{49, 1, 0x40, 0x0C, 0x20}, xm::note(97), {50, 2, 0, 0, 0}}),
                       xm::pattern(2, {{}, {60, 1, 0, 0x0F, 3}})};
    std::vector<std::int16_t> wave(64);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        // 63 * 512 is 32256, so the ramp fits in 16 bits.
        wave[i] = static_cast<std::int16_t>(i * 512);
    }
    xm::Sample looped = xm::sample16(wave);
    // 0x10 for 16-bit data plus loop bits 2 for ping-pong; the loop is elements 8 to 39.
    looped.type = 0x12;
    looped.loopStartBytes = 16;
    looped.loopLengthBytes = 64;
    xm::Instrument first = xm::instrument({looped, xm::sample8({1, -1, 1, -1})});
    first.volumeEnvelope = {{{0, 64}, {10, 20}, {30, 0}}, std::nullopt, 1, 0, 2, 7};
    module.instruments = {first, xm::Instrument{}, xm::instrument({xm::sample8({10, 20, 30})})};
    return module;
}

// What the replay and the mixer rely on, whatever the file said.
void expectPlayable(const Module& song, const std::string& where) {
    EXPECT_GE(song.channelCount, 0) << where;
    EXPECT_LE(song.channelCount, 256) << where;
    EXPECT_GE(song.songLength, 0) << where;
    EXPECT_LE(song.songLength, 256) << where;
    // Either no restart or one inside the played orders.
    EXPECT_TRUE(song.restartPosition == 0 || song.restartPosition < song.songLength) << where;
    EXPECT_GE(song.restartPosition, 0) << where;
    EXPECT_GE(song.defaultBpm, 1) << where;
    for (std::int32_t order = 0; order < song.songLength; ++order) {
        EXPECT_LT(song.orderTable[order], song.patternCount) << where;
    }
    for (std::int32_t p = 0; p < song.patternCount; ++p) {
        EXPECT_GE(song.patterns[p].rows, 1) << where;
        EXPECT_LE(song.patterns[p].rows, 65535) << where;
        EXPECT_TRUE(song.patterns[p].cells) << where;
        for (std::int32_t c = 0; c < song.patterns[p].rows * song.channelCount; ++c) {
            const std::uint8_t note = song.patterns[p].cells[c].note;
            EXPECT_TRUE(note <= 96 || note == 255) << where;
            EXPECT_LE(song.patterns[p].cells[c].instrument, 128) << where;
        }
    }
    // A negative instrument count is treated as none.
    for (std::int32_t i = 0; i < std::max<std::int32_t>(song.instrumentCount, 0); ++i) {
        const Instrument& instrument = song.instruments[i];
        EXPECT_LE(instrument.volumePointCount, 12) << where;
        EXPECT_LE(instrument.panningPointCount, 12) << where;
        for (const Sample* sample : instrument.samples) {
            ASSERT_NE(sample, nullptr) << where;
            // Summed in 64 bits so a loop start and length near the 32-bit limit cannot wrap below
            // the length.
            EXPECT_LE(std::uint64_t{sample->loopStart} + sample->loopLength, sample->length) << where;
            // Data must exist exactly when the length is nonzero.
            EXPECT_EQ(sample->data != nullptr, sample->length != 0) << where;
            // A sample with data always has a loop length of at least 1, as no-loop uses the whole
            // length.
            EXPECT_TRUE(sample->length == 0 || sample->loopLength >= 1) << where;
        }
    }
}

// Everything a loaded song holds that playback reads, as text.
std::string describe(const Module& song) {
    std::ostringstream text;
    text << song.songLength << ' ' << song.restartPosition << ' ' << song.channelCount << ' '
         << song.usedPatternCount << ' ' << song.patternCount << ' ' << song.instrumentCount << ' '
         << song.songFlags << ' ' << song.defaultSpeed << ' ' << song.defaultBpm << " orders";
    // The whole order table is written, not just the played part.
    for (const std::uint8_t order : song.orderTable)
        text << ' ' << int(order);
    for (std::int32_t p = 0; p < song.patternCount; ++p) {
        const Pattern& pattern = song.patterns[p];
        text << "\npattern " << p << ' ' << pattern.rows << ':';
        for (std::int32_t c = 0; c < pattern.rows * song.channelCount; ++c) {
            const PatternCell& cell = pattern.cells[c];
            text << ' ' << int(cell.note) << '/' << int(cell.instrument) << '/' << int(cell.volumeColumn)
                 << '/' << int(cell.effectType) << '/' << int(cell.effectParameter);
        }
    }
    for (std::int32_t i = 0; i < std::max<std::int32_t>(song.instrumentCount, 0); ++i) {
        const Instrument& instrument = song.instruments[i];
        text << "\ninstrument " << i << ' ' << instrument.sampleCount << ' ' << int(instrument.volumeType)
             << ' ' << int(instrument.panningType) << ' ' << instrument.fadeout << ' '
             << int(instrument.vibratoDepth);
        for (const std::uint8_t slot : instrument.sampleMap)
            text << ' ' << int(slot);
        for (const EnvelopePoint& point : instrument.volumeEnvelope)
            text << ' ' << point.x << ',' << point.y;
        for (std::int32_t j = 0; j < instrument.sampleCount; ++j) {
            const Sample& sample = *instrument.samples[j];
            text << "\n  sample " << sample.length << ' ' << sample.loopStart << ' ' << sample.loopLength
                 << ' ' << int(sample.loopMode) << ' ' << int(sample.volume) << ' ' << int(sample.finetune)
                 << ' ' << sample.panning << ' ' << int(sample.relativeNote) << ' ' << sample.savedSample
                 << ':';
            // Includes the guard elements after the length; empty samples with no data print
            // nothing.
            for (std::uint32_t k = 0; sample.data && k < sample.length + sampleGuardElements; ++k)
                text << ' ' << sample.data[k];
        }
    }
    return text.str();
}

// A file cut anywhere after its signature loads exactly as the same file padded with zeroes to
// its full length: the same header, cells, instruments, sample lengths, loops and data.
TEST(XmLoader, FileCutAnywhereLoadsAsIfPaddedWithZeroes) {
    const Bytes whole = xm::build(fullModule());
    ASSERT_TRUE(xm::load(whole));
    for (std::size_t size = 0; size < whole.size(); ++size) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        std::string error;
        const xm::ModulePtr song = xm::load(cut, &error);
        // A cut inside the signature must be refused, with the word "signature" in the error.
        if (size < xmfile::signatureLength) {
            EXPECT_FALSE(song) << "cut at " << size;
            EXPECT_NE(error.find("signature"), std::string::npos) << "cut at " << size << ": " << error;
            continue;
        }
        ASSERT_TRUE(song) << "cut at " << size << ": " << error;
        expectPlayable(*song, "cut at " + std::to_string(size));
        // The same cut file padded with zeroes to full size must describe the same song.
        cut.resize(whole.size(), 0);
        const xm::ModulePtr padded = xm::load(cut);
        ASSERT_TRUE(padded);
        // Fatal, so the first mismatch ends the sweep instead of repeating for every later size.
        ASSERT_EQ(describe(*song), describe(*padded)) << "cut at " << size;
    }
}

TEST(XmLoader, CorruptedBytesNeverBreakTheLoader) {
    const Bytes whole = xm::build(fullModule());
    const std::uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF};
    // Starts after the 17 signature bytes, so every altered file gets past the signature check.
    for (std::size_t at = 17; at < whole.size(); ++at) {
        for (std::uint8_t value : values) {
            Bytes changed = whole;
            changed[at] = value;
            std::string error;
            xm::ModulePtr song = xm::load(changed, &error);
            const std::string where = "byte " + std::to_string(at) + " = " + std::to_string(value);
            // A file that loads must stay within playback's limits; one that does not must say
            // why.
            if (song) {
                expectPlayable(*song, where);
            } else {
                EXPECT_FALSE(error.empty()) << where;
            }
        }
    }
}

// The loader seeks from the start and from the current position only, never from the end.
std::vector<std::uint8_t> seekOrigins;

// Routes loadSong through memory-backed stream callbacks, with a seek wrapper that records each
// origin before forwarding it.
TEST(XmLoader, SeeksWithOriginsZeroAndOneOnly) {
    const Bytes bytes = xm::build(fullModule());
    setMemoryStreamBytes(bytes);
    seekOrigins.clear();
    setStreamCallbacks(
        memoryOpen, resourceClose, resourceRead,
        [](void* handle, std::int32_t offset, std::uint8_t origin) {
            seekOrigins.push_back(origin);
            resourceSeek(handle, offset, origin);
        },
        resourceTell);
    std::string error;
    Song* song = loadSong("memory", nullptr, &error);
    // Cleared before the assertions so a failing check does not leave the bytes installed.
    setMemoryStreamBytes({});
    ASSERT_NE(song, nullptr) << error;
    freeSong(song);
    // At least one seek must happen, or the check below would pass on nothing.
    EXPECT_FALSE(seekOrigins.empty());
    for (const std::uint8_t origin : seekOrigins)
        EXPECT_TRUE(origin == seekFromStart || origin == seekFromCurrent) << int(origin);
}

TEST(XmLoader, LoadSongWithoutCallbacksSaysWhy) {
    // Empty callbacks leave loadSong no stream to open; it must fail and its error must mention
    // the stream.
    setStreamCallbacks({});
    std::string error;
    EXPECT_EQ(loadSong("x", nullptr, &error), nullptr);
    EXPECT_NE(error.find("stream"), std::string::npos) << error;
}

} // namespace
