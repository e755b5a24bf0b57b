// Tests of the XM writer: cell packing, delta coding, the header and instrument layout, refused modules.
#include "tools/module/xm_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "music/module/xm_format.h"
#include "tests/support/case_name.h"

namespace {

// Reads a little-endian 16-bit value. Using at() makes a read past the end throw, which fails the
// test instead of reading stray memory.
std::uint32_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes.at(at) | (bytes.at(at + 1) << 8);
}

// A little-endian 32-bit value built from two 16-bit halves, the low half first.
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

// The cell fields are note, instrument, volume column, effect type and effect parameter, and bytes
// holds the exact output expected from packCell.
struct PackCase {
    const char* name;
    ModuleCell cell;
    std::vector<std::uint8_t> bytes;
};

class CellPacking : public testing::TestWithParam<PackCase> {};

// packCell appends either a flag byte followed by the set fields, or all five fields raw when that
// is no longer. With every field set, the packed form would take 6 bytes against 5 raw, so the raw
// form is written.
TEST_P(CellPacking, StoresTheShorterForm) {
    std::vector<std::uint8_t> out;
    packCell(GetParam().cell, out);
    EXPECT_EQ(out, GetParam().bytes);
}

// Flag bits are 0x80 for packed, plus 0x01 note, 0x02 instrument, 0x04 volume, 0x08 effect type
// and 0x10 parameter. "Volume and effect" gives 0x80 | 0x04 | 0x08 | 0x10 = 0x9C. An effect type
// of 1 with a zero parameter gives 0x88 and omits the parameter byte.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellPacking,
    testing::Values(PackCase{"empty", {0, 0, 0, 0, 0}, {0x80}},
                    PackCase{"note only", {49, 0, 0, 0, 0}, {0x81, 49}},
                    PackCase{"key off and instrument", {97, 1, 0, 0, 0}, {0x83, 97, 1}},
                    PackCase{"volume and effect", {0, 0, 0x50, 10, 0x0F}, {0x9C, 0x50, 10, 0x0F}},
                    PackCase{"effect type 1 without parameter", {0, 0, 0, 1, 0}, {0x88, 1}},
                    PackCase{"every field, unpacked", {49, 2, 0x30, 3, 8}, {49, 2, 0x30, 3, 8}}),
    [](const testing::TestParamInfo<PackCase>& info) { return caseName(info.param.name); });

// pcm is always 16-bit input; bits selects the stored width, and bytes are the expected
// delta-coded output.
struct DeltaCase {
    const char* name;
    int bits;
    std::vector<std::int16_t> pcm;
    std::vector<std::uint8_t> bytes;
};

class SampleDeltas : public testing::TestWithParam<DeltaCase> {};

// Each stored value is the difference from the previous one, starting from 0 and wrapped at the
// sample width. For 8-bit samples only the high byte of each element is kept.
TEST_P(SampleDeltas, WrapAtTheSampleWidth) {
    ModuleSample sample;
    sample.bits = GetParam().bits;
    sample.pcm = GetParam().pcm;
    std::vector<std::uint8_t> out;
    encodeSampleData(sample, out);
    EXPECT_EQ(out, GetParam().bytes);
}

// In 8-bit wrap, the high bytes are 0, −1 and 127, so the deltas are 0, −1 → 0xFF, and 128 → 0x80.
// In 16-bit wrap, 32767 is written little-endian as FF 7F, and −32768 − 32767 wraps to 1, written
// 01 00. In 16-bit across 0, −1 gives FF FF and the delta of 2 gives 02 00.
INSTANTIATE_TEST_SUITE_P(
    Samples, SampleDeltas,
    testing::Values(DeltaCase{"8-bit steps", 8, {256, 512, 768}, {1, 1, 1}},
                    DeltaCase{"8-bit wrap", 8, {0, -256, 127 * 256}, {0, 0xFF, 0x80}},
                    DeltaCase{"16-bit wrap", 16, {32767, -32768}, {0xFF, 0x7F, 0x01, 0x00}},
                    DeltaCase{"16-bit across 0", 16, {-1, 1}, {0xFF, 0xFF, 0x02, 0x00}}),
    [](const testing::TestParamInfo<DeltaCase>& info) { return caseName(info.param.name); });

// Two channels, two patterns (the second empty), one instrument with a looped 16-bit sample.
ModuleDescription smallModule() {
    ModuleDescription module;
    module.name = "small";
    module.channels = 2;
    module.speed = 5;
    module.bpm = 137;
    // Three order entries with the restart at index 1. The refused cases spoil exactly these
    // values.
    module.orders = {0, 1, 0};
    module.restartPosition = 1;
    // Four rows by two channels; only row 0 channel 1 holds data.
    module.patterns.emplace_back(4, 2);
    module.patterns[0].at(0, 1) = ModuleCell{49, 1, 0x50, 0, 0};
    module.patterns.emplace_back(8, 2);
    ModuleInstrument instrument;
    instrument.name = "tone";
    // The volume envelope sustains at point 1 with no loop. The panning envelope has no sustain
    // and loops from point 0 to point 2; −1 switches each of these off.
    instrument.volumeEnvelope = ModuleEnvelope{{{0, 64}, {10, 32}, {20, 0}}, 1, -1, -1};
    instrument.panningEnvelope = ModuleEnvelope{{{0, 32}, {8, 40}, {16, 32}}, -1, 0, 2};
    instrument.vibratoDepth = 7;
    // Written to the file unchanged.
    instrument.fadeout = 0x123;
    ModuleSample sample;
    // Six 16-bit elements, 12 bytes. The loop runs from element 2 for 4 elements, ending exactly
    // at the sample's end.
    sample.pcm = {0, 1000, 2000, 1000, 0, -1000};
    sample.loop = ModuleLoop::Forward;
    sample.loopStart = 2;
    sample.loopLength = 4;
    sample.volume = 40;
    sample.panning = 90;
    sample.relativeNote = -12;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    return module;
}

TEST(XmWriter, HeaderFieldsSitWhereTheLoaderReadsThem) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeXm(smallModule(), bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + xmfile::signatureLength), xmfile::signature);
    // The header-size field as the writer stores it; each field is read at its offset in the
    // xmfile::Header layout that the loader uses.
    EXPECT_EQ(read32(bytes, offsetof(xmfile::Header, headerSize)), 276u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, songLength)), 3u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, restartPosition)), 1u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, channelCount)), 2u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, patternCount)), 2u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, instrumentCount)), 1u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, flags)), 1u); // linear frequencies
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, defaultSpeed)), 5u);
    EXPECT_EQ(read16(bytes, offsetof(xmfile::Header, defaultBpm)), 137u);
    constexpr std::size_t orders = offsetof(xmfile::Header, orderTable);
    EXPECT_EQ(bytes[orders], 0);
    EXPECT_EQ(bytes[orders + 1], 1);
    // Entry 3 lies past the song length of 3.
    EXPECT_EQ(bytes[orders + 3], 0); // unused order entries stay 0
}

// The first pattern starts right after the file header. Its first field is the pattern header's
// own size.
TEST(XmWriter, PatternsArePackedAndAnEmptyOneHasNoData) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeXm(smallModule(), bytes, error)) << error;
    const std::size_t first = sizeof(xmfile::Header);
    EXPECT_EQ(read32(bytes, first), sizeof(xmfile::PatternHeader));
    EXPECT_EQ(read16(bytes, first + offsetof(xmfile::PatternHeader, rows)), 4u);
    // Eight cells: seven empty ones of one byte and the note with instrument and volume.
    EXPECT_EQ(read16(bytes, first + offsetof(xmfile::PatternHeader, packedSize)), 11u);
    // The second cell, right after the one-byte empty cell at row 0 channel 0: 0x80 | note |
    // instrument | volume.
    EXPECT_EQ(bytes[first + 10], 0x87);
    EXPECT_EQ(bytes[first + 11], 49);
    // The second pattern's header follows the first pattern's 11 data bytes. Its packed size is 0,
    // so an all-empty pattern stores no bytes at all, not eight 0x80 bytes.
    const std::size_t second = first + sizeof(xmfile::PatternHeader) + 11;
    EXPECT_EQ(read16(bytes, second + 5), 8u);
    EXPECT_EQ(read16(bytes, second + 7), 0u);
}

TEST(XmWriter, InstrumentAndSampleHeadersCarryEnvelopesLoopsAndWidths) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeXm(smallModule(), bytes, error)) << error;
    // Skips the first pattern's header and its 11 data bytes (20 in all) plus the empty second
    // pattern's header.
    const std::size_t instrument = sizeof(xmfile::Header) + 20 + sizeof(xmfile::PatternHeader);
    EXPECT_EQ(read32(bytes, instrument), xmfile::instrumentHeaderSize);
    EXPECT_EQ(read16(bytes, instrument + offsetof(xmfile::InstrumentHeader, sampleCount)), 1u);
    EXPECT_EQ(read32(bytes, instrument + sizeof(xmfile::InstrumentHeader)), sizeof(xmfile::SampleHeader));
    const std::size_t samplesHeader = instrument + sizeof(xmfile::InstrumentHeader);
    const std::size_t envelopes = samplesHeader + offsetof(xmfile::InstrumentSamplesHeader, volumeEnvelope);
    // Envelope points are stored as 16-bit x/y pairs, so the second point starts 4 bytes in.
    EXPECT_EQ(read16(bytes, envelopes + 4), 10u); // second volume point x
    EXPECT_EQ(read16(bytes, envelopes + 6), 32u); // and y
    const std::size_t counts = samplesHeader + offsetof(xmfile::InstrumentSamplesHeader, volumePointCount);
    EXPECT_EQ(bytes[counts], 3);      // volume points
    EXPECT_EQ(bytes[counts + 1], 3);  // panning points
    EXPECT_EQ(bytes[counts + 2], 1);  // volume sustain
    EXPECT_EQ(bytes[counts + 7], 2);  // panning loop end
    // Flag bit 1 means on, 2 means sustain and 4 means loop, so 3 is on plus sustain and 5 is on
    // plus loop.
    EXPECT_EQ(bytes[counts + 8], 3);  // volume: on, sustain
    EXPECT_EQ(bytes[counts + 9], 5);  // panning: on, loop
    EXPECT_EQ(bytes[counts + 12], 7); // vibrato depth
    EXPECT_EQ(read16(bytes, counts + 14), 0x123u);

    // The sample header follows the full instrument header. Its lengths are in bytes, so six
    // 16-bit elements become 12, a loop start of 2 becomes 4, and a loop length of 4 becomes 8.
    const std::size_t sample = instrument + xmfile::instrumentHeaderSize;
    EXPECT_EQ(read32(bytes, sample), 12u);    // six 16-bit elements in bytes
    EXPECT_EQ(read32(bytes, sample + 4), 4u); // loop start in bytes
    EXPECT_EQ(read32(bytes, sample + 8), 8u); // loop length in bytes
    EXPECT_EQ(bytes[sample + 12], 40);
    // Type 0x01 for a forward loop, plus 0x10 for 16-bit data.
    EXPECT_EQ(bytes[sample + 14], 0x11); // forward loop, 16-bit
    EXPECT_EQ(bytes[sample + 15], 90);
    EXPECT_EQ(static_cast<std::int8_t>(bytes[sample + 16]), -12);
    // The file ends right after the 12 bytes of sample data.
    EXPECT_EQ(bytes.size(), sample + sizeof(xmfile::SampleHeader) + 12);
    // The second element minus the first: 1000 − 0.
    EXPECT_EQ(read16(bytes, sample + sizeof(xmfile::SampleHeader) + 2), 1000u); // the first delta
}

// For 8-bit data, byte counts equal element counts (4, 1 and 3), and type 0x02 marks ping-pong
// without the 16-bit flag.
TEST(XmWriter, PingPongEightBitSamplesAreFlaggedAndStoredInBytes) {
    ModuleDescription module = smallModule();
    ModuleSample& sample = module.instruments[0].samples[0];
    sample.bits = 8;
    sample.pcm = {0, 256, 512, 256};
    sample.loop = ModuleLoop::PingPong;
    sample.loopStart = 1;
    sample.loopLength = 3;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeXm(module, bytes, error)) << error;
    const std::size_t header =
        sizeof(xmfile::Header) + 20 + sizeof(xmfile::PatternHeader) + xmfile::instrumentHeaderSize;
    EXPECT_EQ(read32(bytes, header), 4u);
    EXPECT_EQ(read32(bytes, header + 4), 1u);
    EXPECT_EQ(read32(bytes, header + 8), 3u);
    EXPECT_EQ(bytes[header + 14], 0x02);
    EXPECT_EQ(bytes.size(), header + sizeof(xmfile::SampleHeader) + 4);
}

// spoil turns the valid small module into one the writer must refuse.
struct RefusedCase {
    const char* what;
    std::function<void(ModuleDescription&)> spoil;
};

class RefusedModules : public testing::TestWithParam<RefusedCase> {};

// Output is pre-filled so the test shows that a refusal clears it instead of leaving old bytes.
TEST_P(RefusedModules, GiveAnErrorAndNoBytes) {
    ModuleDescription module = smallModule();
    GetParam().spoil(module);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_FALSE(writeXm(module, bytes, error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(error.empty());
}

// A restart of 3 equals the order count. Order 2 names a third pattern that does not exist. An
// effect type of 36 is one past the 36 values 0–9 and A–Z. Setting sustain to 3 points past the
// last of 3 points. A loop of 2 + 5 = 7 overruns 6 elements, and sampleMap names sample 1 when
// only sample 0 exists.
INSTANTIATE_TEST_SUITE_P(
    Modules, RefusedModules,
    testing::Values(
        RefusedCase{"restart beyond the orders", [](ModuleDescription& m) { m.restartPosition = 3; }},
        RefusedCase{"order names a missing pattern", [](ModuleDescription& m) { m.orders.push_back(2); }},
        RefusedCase{"no orders", [](ModuleDescription& m) { m.orders.clear(); }},
        RefusedCase{"tempo too low", [](ModuleDescription& m) { m.bpm = 31; }},
        RefusedCase{"pattern without rows",
                    [](ModuleDescription& m) { m.patterns[1] = ModulePattern(0, 2); }},
        RefusedCase{"pattern of other width",
                    [](ModuleDescription& m) { m.patterns[1] = ModulePattern(4, 3); }},
        RefusedCase{"effect type beyond Z",
                    [](ModuleDescription& m) { m.patterns[0].at(1, 0).effectType = 36; }},
        RefusedCase{
            "seventeen samples",
            [](ModuleDescription& m) { m.instruments[0].samples.resize(17, m.instruments[0].samples[0]); }},
        RefusedCase{"thirteen envelope points",
                    [](ModuleDescription& m) {
                        // Grows the 3 points to 13 while keeping the ticks rising.
                        auto& points = m.instruments[0].volumeEnvelope.points;
                        // Adds x = 30, 40, …, 120, so the count is the only fault.
                        for (std::uint16_t x = 30; points.size() < 13; x += 10)
                            points.push_back({x, 0});
                    }},
        RefusedCase{"envelope ticks going back",
                    [](ModuleDescription& m) { m.instruments[0].volumeEnvelope.points[2].x = 5; }},
        RefusedCase{"sustain beyond the points",
                    [](ModuleDescription& m) { m.instruments[0].volumeEnvelope.sustainPoint = 3; }},
        RefusedCase{"loop beyond the sample",
                    [](ModuleDescription& m) { m.instruments[0].samples[0].loopLength = 5; }},
        RefusedCase{"sample map names a missing sample",
                    [](ModuleDescription& m) { m.instruments[0].sampleMap[10] = 1; }},
        RefusedCase{"volume above 64",
                    [](ModuleDescription& m) { m.instruments[0].samples[0].volume = 65; }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return caseName(info.param.what); });

} // namespace
