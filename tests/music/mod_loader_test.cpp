// Tests of the MOD loader: every header variant, what is refused, samples, cells and effects as the
// engine plays them, Amiga panning and pitch, where a cut file ends, and the real MODs in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/module_load.h"
#include "music/player/channel.h"
#include "music/player/player.h"
#include "music/player/replay.h"
#include "music/player/voice.h"
#include "tarnwick/xm.h"
#include "tests/support/mod_builder.h"
#include "tests/support/xm_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t middleC = 428; // ProTracker's C-2: the engine's note 49

// Returns a null pointer when the loader refuses the bytes. The reason is copied out only when
// `error` is given, so callers that need only success or failure can omit it.
xm::ModulePtr loadBytes(const Bytes& bytes, std::string* error = nullptr) {
    std::string reason;
    xm::ModulePtr module = loadModule(bytes, reason);
    if (error) *error = reason;
    return module;
}

// EXPECT_FALSE records a failure without stopping the test, so the reason is still returned and
// checked even when the bytes wrongly load.
std::string refusal(const Bytes& bytes) {
    std::string error;
    EXPECT_FALSE(loadBytes(bytes, &error)) << "loaded";
    return error;
}

// Cells are stored row by row, at row * channelCount + channel. For example, row 1, channel 2 of a
// 4-channel song is index 6. Nothing checks the bounds, so callers must pass a pattern, row and
// channel that exist.
const PatternCell& cellAt(const Module& song, std::int32_t pattern, std::int32_t row, std::int32_t channel) {
    return song.patterns[pattern].cells[static_cast<std::size_t>(row * song.channelCount + channel)];
}

// A module whose one pattern has a note of sample 1 in every channel of row `row`.
mod::Module notesInEveryChannel(const std::string& signature, int channels, int row = 1) {
    // Builds one 64-row pattern. A cell reads {sample, period, effect, parameter}. Cells left at
    // their default are empty, which the loader turns into note 0.
    mod::Module module;
    module.signature = signature;
    module.channels = channels;
    // The tests show how squareSample counts: the length is in bytes, while the loop start and
    // loop length are in words. The loader reports them in bytes.
    module.samples = {mod::squareSample(64, 0, 32)};
    module.patterns = {std::vector<mod::Cell>(static_cast<std::size_t>(64 * channels))};
    for (int c = 0; c < channels; ++c)
        module.patterns[0][static_cast<std::size_t>(row * channels + c)] = {1, middleC, 0, 0};
    return module;
}

// Each signature, plus the signature-less 15-sample form, must give its own channel count and
// tracker name. Only the 15-sample form has 15 instruments; all others have 31. Every case uses
// Amiga periods, speed 6, 125 BPM, and a note 49 from period 428 in each channel of row 1.
TEST(ModLoader, EveryHeaderVariantLoadsWithItsChannels) {
    struct Case {
        std::string signature; // empty: 15 samples, no signature
        int channels;
        std::int16_t instruments;
        const char* tracker;
    };
    const std::vector<Case> cases = {
        {"M.K.", 4, 31, "MOD M.K."},  {"M!K!", 4, 31, "MOD M!K!"},  {"FLT4", 4, 31, "MOD FLT4"},
        {"FLT8", 8, 31, "MOD FLT8"},  {"4CHN", 4, 31, "MOD 4CHN"},  {"1CHN", 1, 31, "MOD 1CHN"},
        {"6CHN", 6, 31, "MOD 6CHN"},  {"8CHN", 8, 31, "MOD 8CHN"},  {"10CH", 10, 31, "MOD 10CH"},
        {"16CH", 16, 31, "MOD 16CH"}, {"32CH", 32, 31, "MOD 32CH"}, {"", 4, 15, "MOD 15 samples"},
    };
    for (const Case& c : cases) {
        // Gives the empty signature a readable name for the failure messages.
        const std::string name = c.signature.empty() ? "15 samples" : c.signature;
        std::string error;
        const xm::ModulePtr song =
            loadBytes(mod::build(notesInEveryChannel(c.signature, c.channels)), &error);
        ASSERT_TRUE(song) << name << ": " << error;
        EXPECT_EQ(song->channelCount, c.channels) << name;
        EXPECT_EQ(song->instrumentCount, c.instruments) << name;
        EXPECT_EQ(std::string(song->trackerName.data()), c.tracker) << name;
        EXPECT_EQ(song->songFlags & linearFrequencyFlag, 0) << name;
        EXPECT_EQ(song->patternCount, 1) << name;
        EXPECT_EQ(song->defaultSpeed, 6) << name;
        EXPECT_EQ(song->defaultBpm, 125) << name;
        for (std::int32_t ch = 0; ch < c.channels; ++ch) {
            const PatternCell& cell = cellAt(*song, 0, 1, ch);
            EXPECT_EQ(cell.note, 49) << name << " channel " << ch;
            EXPECT_EQ(cell.instrument, 1) << name << " channel " << ch;
            // Row 0 was never written, so it must come back as no note.
            EXPECT_EQ(cellAt(*song, 0, 0, ch).note, 0) << name << " channel " << ch;
        }
        ASSERT_EQ(song->startPanning.size(), static_cast<std::size_t>(c.channels)) << name;
        for (std::int32_t ch = 0; ch < c.channels; ++ch) {
            // Within each group of four channels, the first and the last are hard left (0) and the
            // middle two are hard right (255). For example, channel 5 gives 5 % 4 = 1, so it is
            // right; channel 7 gives 3, so it is left.
            EXPECT_EQ(song->startPanning[static_cast<std::size_t>(ch)], ch % 4 == 0 || ch % 4 == 3 ? 0 : 255)
                << name << " channel " << ch;
        }
    }
}

// FLT8 stores an 8-channel pattern as two 4-channel halves and its orders count the halves.
TEST(ModLoader, Flt8HalvesGoSideBySide) {
    // The orders 0 and 2 name halves. Halves 0 and 1 make pattern 0 and halves 2 and 3 make
    // pattern 1, so the order table must read 0, 1.
    mod::Module module;
    module.signature = "FLT8";
    module.channels = 8;
    module.samples = {mod::squareSample(64)};
    module.orders = {0, 2, 0};
    module.patterns.assign(2, std::vector<mod::Cell>(64 * 8));
    // Row 3, channel 2 lies in the first half. Period 856 must become note 37.
    module.patterns[0][3 * 8 + 2] = {1, 856, 0, 0}; // first half
    module.patterns[1][5 * 8 + 6] = {1, 214, 0, 0}; // second half
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->patternCount, 2);
    EXPECT_EQ(song->orderTable[0], 0);
    EXPECT_EQ(song->orderTable[1], 1);
    EXPECT_EQ(cellAt(*song, 0, 3, 2).note, 37);
    EXPECT_EQ(cellAt(*song, 1, 5, 6).note, 61);
    EXPECT_EQ(cellAt(*song, 1, 5, 2).note, 0);
}

TEST(ModLoader, RefusesWhatIsNoMod) {
    // The fixed seed makes the noise the same on every run, so the expected reasons stay stable.
    std::mt19937 random(25);
    const auto noise = [&](std::size_t size) {
        Bytes bytes(size);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        return bytes;
    };
    // Repeats one sentence and cuts it to exactly `size` bytes.
    const auto text = [](std::size_t size) {
        std::string line;
        while (line.size() < size)
            line += "This is a text file and no module at all. ";
        return Bytes(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // Takes the module by value, so each case edits its own copy of the shared base module.
    const auto with = [](mod::Module module, auto change) {
        change(module);
        return mod::build(module);
    };
    // Truncates built bytes to make a file that stops partway through.
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const mod::Module soundtracker = notesInEveryChannel("", 4);
    const mod::Module protracker = notesInEveryChannel("M.K.", 4);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "too short"},
        {"noise of 600 bytes", noise(600), "too short"},
        {"noise of 5000 bytes", noise(5000), "not a 15-sample"},
        {"noise of 70000 bytes", noise(70000), "not a 15-sample"},
        {"text", text(3000), "not a 15-sample"},
        {"an unknown signature", with(protracker, [](mod::Module& m) { m.signature = "ABCD"; }),
         "not a 15-sample"},
        {"33 channels", with(protracker, [](mod::Module& m) { m.signature = "33CH"; }), "not a 15-sample"},
        {"0 channels", with(protracker, [](mod::Module& m) { m.signature = "0CHN"; }), "not a 15-sample"},
        {"song length 0", with(protracker, [](mod::Module& m) { m.songLength = 0; }), "song length 0"},
        {"song length 129", with(protracker, [](mod::Module& m) { m.songLength = 129; }), "song length 129"},
        {"an order beyond 128 patterns",
         with(protracker,
              [](mod::Module& m) {
                  // A MOD has at most 128 patterns, so order 200 must be refused and named in the
                  // reason.
                  m.orders = {0, 200};
              }),
         "names pattern 200"},
        {"Soundtracker: sample 16 in a pattern",
         with(soundtracker,
              [](mod::Module& m) {
                  // Index 9 is row 2, channel 1. A 15-sample file cannot name sample 16.
                  m.patterns[0][9] = {16, middleC, 0, 0};
              }),
         "sample above 15"},
        {"Soundtracker: a period no note has",
         with(soundtracker,
              [](mod::Module& m) {
                  // 3000 lies in no note's period, and the 15-sample check treats that as proof of
                  // no module.
                  m.patterns[0][9] = {1, 3000, 0, 0};
              }),
         "period"},
        {"Soundtracker: volume 65", with(soundtracker, [](mod::Module& m) { m.samples[0].volume = 65; }),
         "out of range"},
        {"Soundtracker: a control character in a name",
         with(soundtracker, [](mod::Module& m) { m.samples[0].name = "bad\x01name"; }), "not text"},
        {"Soundtracker: song length 0", with(soundtracker, [](mod::Module& m) { m.songLength = 0; }),
         "song length"},
        {"Soundtracker: a pattern missing",
         cut(with(soundtracker,
                  [](mod::Module& m) {
                      // The order names pattern 1 as well, so the loader expects a second
                      // pattern's data. Cutting the file to 2000 bytes leaves too little for it.
                      m.orders = {0, 1};
                  }),
             2000),
         "shorter than its patterns"},
    };
    for (const Case& c : cases) {
        // Every refusal must carry both its own reason and the XM reason; a case fails if either
        // is missing.
        const std::string error = refusal(c.bytes);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("not an XM module"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ModLoader, SamplesBecomeSingleSampleInstruments) {
    mod::Module module;
    mod::Sample plain;
    plain.name = "plain";
    plain.data = {0, 1, -1, 127, -128, 64};
    plain.finetune = 7;
    plain.volume = 70;
    mod::Sample looped = mod::squareSample(200, 10, 40);
    looped.finetune = 15;
    mod::Sample tooLong = mod::squareSample(100, 30, 40); // loop runs past the end: cut there
    tooLong.finetune = 8;
    mod::Sample oneWordLoop = mod::squareSample(100, 0, 1); // ProTracker's "no loop"
    module.samples = {plain, looped, tooLong, oneWordLoop, mod::Sample{}};
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    ASSERT_EQ(song->instrumentCount, 31);
    // Every instrument holds exactly one sample. Slot 1 is the shared emptySample. There is no
    // volume envelope, the sample keeps the channel's panning, and every sampleMap entry points to
    // slot 0.
    for (std::int32_t i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        ASSERT_EQ(instrument.sampleCount, 1) << i;
        EXPECT_EQ(instrument.samples[1], &emptySample) << i;
        EXPECT_EQ(instrument.volumeType, 0) << i;
        EXPECT_TRUE(instrument.samples[0]->keepsChannelPanning) << i;
        EXPECT_TRUE(std::all_of(instrument.sampleMap.begin(), instrument.sampleMap.end(),
                                [](std::uint8_t slot) { return slot == 0; }));
    }
    const Sample& first = *song->instruments[0].samples[0];
    EXPECT_EQ(std::string(song->instruments[0].name.data()), "plain");
    ASSERT_EQ(first.length, 6u);
    // 8-bit data is scaled by 256 to 16 bits: 1 gives 256, 127 gives 32512, and -128 gives -32768.
    EXPECT_EQ(std::vector<std::int16_t>(first.data.get(), first.data.get() + 6),
              (std::vector<std::int16_t>{0, 256, -256, 32512, -32768, 16384}));
    EXPECT_EQ(first.loopMode, LoopNone);
    // A sample without a loop still reports its whole length as its loop length.
    EXPECT_EQ(first.loopLength, 6u);
    EXPECT_EQ(first.data[6], 0); // the loop guard repeats element 0
    // The finetune nibble is signed and multiplied by 16. So 7 gives 112, 15 gives -1 × 16 = -16,
    // and 8 gives -8 × 16 = -128.
    EXPECT_EQ(first.finetune, 7 * 16);
    // The stored volume of 70 is clamped to 64.
    EXPECT_EQ(first.volume, 64);
    EXPECT_EQ(first.sampleBits, 16);
    EXPECT_EQ(first.fileBits, 8);
    const Sample& second = *song->instruments[1].samples[0];
    EXPECT_EQ(second.loopMode, LoopForward);
    EXPECT_EQ(second.loopStart, 20u);
    EXPECT_EQ(second.loopLength, 80u);
    // The guard after the loop end copies the loop start: 20 + 80 = 100.
    EXPECT_EQ(second.data[100], second.data[20]);
    EXPECT_EQ(second.finetune, -16);
    const Sample& third = *song->instruments[2].samples[0];
    // A loop start of 30 words is 60 bytes. A loop of 40 words (80 bytes) would end at byte 140 of
    // a 100-byte sample, so the loader cuts it to 40.
    EXPECT_EQ(third.loopStart, 60u);
    EXPECT_EQ(third.loopLength, 40u);
    EXPECT_EQ(third.finetune, -128);
    // A loop of one word means no loop.
    EXPECT_EQ(song->instruments[3].samples[0]->loopMode, LoopNone);
    EXPECT_EQ(song->instruments[4].samples[0]->length, 0u);
}

// The first Soundtrackers counted the loop start in bytes; the loop then fits only as bytes.
TEST(ModLoader, SoundtrackerLoopStartInBytes) {
    mod::Module module = notesInEveryChannel("", 4);
    // Read as words, the loop start 120 gives 240 + 60 bytes, which is more than the sample's 200.
    // Read as bytes, it gives 120 + 60, which fits, so the loader takes the start as bytes.
    module.samples = {mod::squareSample(200, 120, 30)}; // 240 + 60 > 200 bytes, 120 + 60 fits
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->instruments[0].samples[0]->loopStart, 120u);
    EXPECT_EQ(song->instruments[0].samples[0]->loopLength, 60u);
}

TEST(ModLoader, PeriodsBecomeNotes) {
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> cases = {
        {1712, 25}, {856, 37}, {428, 49}, {453, 48}, {404, 50},
        {214, 61},  {113, 72}, {57, 84},  {430, 49}, {0, 0}}; // a period near a note is that note
    mod::Module module = notesInEveryChannel("M.K.", 4);
    for (std::size_t i = 0; i < cases.size(); ++i)
        module.patterns[0][i * 4] = {1, cases[i].first, 0, 0};
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cellAt(*song, 0, static_cast<std::int32_t>(i), 0).note, cases[i].second)
            << "period " << cases[i].first;
    }
}

// ProTracker has no memory where the engine keeps the last parameter, clamps set volume, and
// ignores the panning effects; the loader turns each into what the engine plays the same way.
TEST(ModLoader, EffectsAsTheEnginePlaysThem) {
    struct Case {
        std::uint8_t effect;
        std::uint8_t parameter;
        bool note;
        std::uint8_t type; // in the engine
        std::uint8_t engineParameter;
    };
    // The table gives effect, parameter, whether a note is present, and what the engine receives.
    // Some effects are dropped, such as a zero 1xx, any 8xx or E8x, and F00. C50 is clamped to
    // C40. EC0 with a note becomes C00. A zero 5xx becomes 3xx. For E5x, the low nibble moves by 8
    // modulo 16: 2 gives A, F gives 7, 8 gives 0. ED3 is kept only with a note.
    const std::vector<Case> cases = {
        {0x0, 0x37, true, 0x0, 0x37},  {0x1, 0x00, false, 0x0, 0x00}, {0x1, 0x05, false, 0x1, 0x05},
        {0x2, 0x00, false, 0x0, 0x00}, {0x3, 0x00, true, 0x3, 0x00},  {0x4, 0x00, false, 0x4, 0x00},
        {0x5, 0x00, true, 0x3, 0x00},  {0x5, 0x04, true, 0x5, 0x04},  {0x6, 0x00, false, 0x4, 0x00},
        {0x7, 0x48, false, 0x7, 0x48}, {0x8, 0x80, false, 0x0, 0x00}, {0x9, 0x00, true, 0x9, 0x00},
        {0xA, 0x00, false, 0x0, 0x00}, {0xA, 0x0F, false, 0xA, 0x0F}, {0xB, 0x02, false, 0xB, 0x02},
        {0xC, 0x50, false, 0xC, 0x40}, {0xC, 0x20, false, 0xC, 0x20}, {0xD, 0x10, false, 0xD, 0x10},
        {0xE, 0xA0, false, 0x0, 0x00}, {0xE, 0xA3, false, 0xE, 0xA3}, {0xE, 0xB0, false, 0x0, 0x00},
        {0xE, 0xC0, true, 0xC, 0x00},  {0xE, 0xC2, true, 0xE, 0xC2},  {0xE, 0xD0, true, 0x0, 0x00},
        {0xE, 0xD3, true, 0xE, 0xD3},  {0xE, 0xD3, false, 0x0, 0x00}, {0xE, 0x8F, false, 0x0, 0x00},
        {0xE, 0x52, true, 0xE, 0x5A},  {0xE, 0x5F, true, 0xE, 0x57},  {0xE, 0x58, true, 0xE, 0x50},
        {0xF, 0x00, false, 0x0, 0x00}, {0xF, 0x03, false, 0xF, 0x03}, {0xF, 0x7D, false, 0xF, 0x7D},
    };
    mod::Module module = notesInEveryChannel("M.K.", 4);
    // Clears the pattern so that only the cases' cells are in it.
    module.patterns[0].assign(64 * 4, mod::Cell{});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Case i sits in row i, channel 1. The sample stays 0, so only the note and the effect
        // vary.
        module.patterns[0][i * 4 + 1] = {0, static_cast<std::uint16_t>(cases[i].note ? middleC : 0),
                                         cases[i].effect, cases[i].parameter};
    }
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PatternCell& cell = cellAt(*song, 0, static_cast<std::int32_t>(i), 1);
        std::ostringstream name;
        // Makes labels such as "C50" or "EC0 with a note". The int{} makes the bytes print as
        // numbers rather than characters.
        name << std::hex << std::uppercase << int{cases[i].effect} << int{cases[i].parameter}
             << (cases[i].note ? " with a note" : "");
        EXPECT_EQ(cell.effectType, cases[i].type) << name.str();
        EXPECT_EQ(cell.effectParameter, cases[i].engineParameter) << name.str();
    }
}

// ProTracker repeats a delayed row at the speed the row ends with: a speed in a later channel
// still counts, and the row lasts 3 x 3 ticks, not 3 + 2 x 6.
TEST(ModLoader, PatternDelayCountsTheRowsNewSpeed) {
    mod::Module module = notesInEveryChannel("M.K.", 4);
    // Row 0 has pattern delay EE2 in channel 0 and speed F03 in channel 2, a later channel. The
    // row must therefore last (1 + 2) × 3 = 9 ticks.
    module.patterns[0][0] = {0, 0, 0xE, 0xE2};
    module.patterns[0][2] = {0, 0, 0xF, 0x03};
    module.patterns[0][3] = {1, middleC, 0x0, 0x00};
    const xm::ModulePtr song = loadBytes(mod::build(module));
    ASSERT_TRUE(song);
    PlayState play;
    startPlay(play, *song, 32000, 1);
    int rowTicks = 0;
    // Counts ticks until row 0 ends. The limit of 40 ticks ends the loop if the row never changes.
    for (int tick = 0; tick < 40 && play.row == 0; ++tick, ++rowTicks)
        replayTick(play);
    // The first tick of row 1 sets the row; every tick before it belongs to row 0.
    EXPECT_EQ(rowTicks - 1, 9);
    EXPECT_EQ(cellAt(*song, 0, 0, 3).note, 49); // the swap moved effects only
}

class ModPlayback : public testing::Test {
  protected:
    // A failing ASSERT here returns only from start, not from the test. The test body then goes on
    // with a null `loaded`.
    void start(const mod::Module& module) {
        std::string error;
        loaded = loadBytes(mod::build(module), &error);
        ASSERT_TRUE(loaded) << error;
        startPlay(play, *loaded, 32000, 1);
    }
    // Kept as a member so the module stays alive as long as the play state for the whole test.
    xm::ModulePtr loaded;
    PlayState play;
};

// The Amiga's channels have fixed sides, left, right, right, left, whatever the samples say, and
// ProTracker's C-2 plays at the PAL Amiga's 8287 Hz.
TEST_F(ModPlayback, ChannelsKeepTheirSidesAndPeriodsPlayAtThePalClock) {
    // Every channel gets a note in row 0. A second sample is then added, and row 1 gives only a
    // sample change with no period.
    mod::Module module = notesInEveryChannel("8CHN", 8, 0);
    module.samples.push_back(mod::squareSample(64, 0, 32));
    for (int c = 0; c < 8; ++c)
        module.patterns[0][static_cast<std::size_t>(8 + c)] = {2, 0, 0, 0}; // sample change
    start(module);
    // At speed 6, ticks 0 to 5 play row 0 and tick 6 starts row 1. So after 7 ticks the sample
    // change has been read.
    for (int tick = 0; tick < 7; ++tick)
        replayTick(play);
    ASSERT_EQ(play.row, 1);
    for (std::size_t c = 0; c < 8; ++c) {
        EXPECT_EQ(play.voices.voices[c].panning, c % 4 == 0 || c % 4 == 3 ? 0 : 255) << c;
        EXPECT_EQ(play.voices.voices[c].frequency, 8287) << c;
        // instrumentIndex is zero-based, so 1 is sample 2. The panning still follows the channel's
        // side, not the new sample.
        EXPECT_EQ(play.channels[c].instrumentIndex, 1) << c;
    }
}

// The library plays glissando: a tone portamento from C-2 toward C-3, 20 of the engine's period units a
// tick, is heard in the Amiga table's semitones (1712, then 1615 from halfway).
TEST_F(ModPlayback, GlissandoStepsInAmigaSemitones) {
    mod::Module module = notesInEveryChannel("M.K.", 4, 2);
    // Row 0, channel 0 plays C-2 with E31, which turns glissando on.
    module.patterns[0][0] = {1, middleC, 0xE, 0x31};
    // Index 4 is row 1, channel 0. Period 214 is half of 428, which is C-3, and the 05 sets the
    // portamento speed.
    module.patterns[0][4] = {0, middleC / 2, 0x3, 0x05};
    start(module);
    // These six ticks play out row 0, so the loop below sees only row 1.
    for (int tick = 0; tick < 6; ++tick)
        replayTick(play);
    std::vector<std::int32_t> heard;
    for (int tick = 0; tick < 6; ++tick) {
        replayTick(play);
        // 1712 is 4 × 428, so the engine's periods are four times the Amiga's. From tick 1 the
        // period drops by 20 a tick: 1692, 1672, then 1652. At 1652 it rounds to the semitone
        // 1615.
        heard.push_back(play.channels[0].period + play.channels[0].periodDelta);
    }
    EXPECT_EQ(heard, (std::vector<std::int32_t>{1712, 1712, 1712, 1615, 1615, 1615}));
    // Five sliding ticks leave 1712 − 5 × 20 = 1612 unrounded.
    EXPECT_EQ(play.channels[0].period, 1612);
}

std::string corpusFolder() {
    // MOD_DATA_DIR is a macro, so the folder is fixed when the test is compiled.
    return MOD_DATA_DIR;
}

struct CorpusFile {
    std::string file;
    std::string signature;
    int channels = 0;
    // The song length in seconds, read from the manifest.
    double libxmpSeconds = 0.0;
};

// The first line holds the column names and is skipped. Rows with fewer than nine tab-separated
// fields are dropped, and columns 0, 4, 5 and 7 are kept. If the file cannot be opened, the list
// comes back empty, and the test's ASSERT_GE catches that. std::stoi and std::stod throw on a
// field that is not a number.
std::vector<CorpusFile> manifest() {
    std::ifstream in(corpusFolder() + "/MANIFEST.tsv");
    std::vector<CorpusFile> files;
    std::string line;
    std::getline(in, line); // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 9) continue;
        files.push_back({fields[0], fields[4], std::stoi(fields[5]), std::stod(fields[7])});
    }
    return files;
}

// Reads the whole file as raw bytes. The result is empty if the file cannot be opened.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These deleters let unique_ptr free the library's module and player on every exit, including an
// ASSERT's early return.
struct TxmModuleFreer {
    void operator()(TxmModule* module) const { txmFreeModule(module); }
};
using TxmModulePtr = std::unique_ptr<TxmModule, TxmModuleFreer>;
struct TxmPlayerFreer {
    void operator()(TxmPlayer* player) const { txmFreePlayer(player); }
};
using TxmPlayerPtr = std::unique_ptr<TxmPlayer, TxmPlayerFreer>;

// The real MODs in the tree load through the library without a warning, state the channels of their
// signature, and render to the length the library states, within a second of libxmp's.
TEST(ModFiles, LoadAndRenderToTheirLengths) {
    const std::vector<CorpusFile> files = manifest();
    ASSERT_GE(files.size(), 10u);
    // A low rate keeps rendering fast, since only frame counts and silence are checked.
    constexpr std::int32_t rate = 8000; // enough to count frames
    // An ASSERT failing for one file stops the whole test, so later files go unchecked.
    for (const CorpusFile& file : files) {
        TxmModule* loaded = nullptr;
        char error[200] = "";
        ASSERT_EQ(txmLoadFile((corpusFolder() + "/" + file.file).c_str(), &loaded, error, sizeof error),
                  TxmOk)
            << file.file << ": " << error;
        const TxmModulePtr song(loaded);
        EXPECT_EQ(txmWarningCount(song.get()), 0) << file.file;
        TxmModuleInfo info{};
        ASSERT_EQ(txmGetModuleInfo(song.get(), &info), TxmOk);
        EXPECT_EQ(info.channels, file.channels) << file.file;
        EXPECT_EQ(std::string(info.tracker), "MOD " + file.signature) << file.file;
        EXPECT_EQ(info.linearFrequencies, 0) << file.file;
        std::int64_t length = 0;
        ASSERT_EQ(txmGetLength(song.get(), rate, 1, &length), TxmOk);
        // The length must be within one second of the manifest's figure.
        EXPECT_NEAR(static_cast<double>(length) / rate, file.libxmpSeconds, 1.0) << file.file;
        TxmPlayer* created = nullptr;
        ASSERT_EQ(txmCreatePlayer(song.get(), rate, 1, &created), TxmOk);
        const TxmPlayerPtr player(created);
        // Holds two int16 values per frame for 4096 frames.
        std::vector<std::int16_t> block(2 * 4096);
        std::int64_t frames = 0;
        bool audible = false;
        // Renders until a block comes back short. A negative count would also end the loop, but
        // the ASSERT stops it first.
        for (std::int32_t got = 4096; got == 4096;) {
            got = txmRender(player.get(), block.data(), 4096);
            ASSERT_GE(got, 0) << file.file;
            frames += got;
            // Only the `got` frames just rendered are checked for sound, not stale data from an
            // earlier block.
            audible = audible || std::any_of(block.begin(), block.begin() + 2 * got,
                                             [](std::int16_t v) { return v != 0; });
        }
        // The rendered frame count must match txmGetLength exactly.
        EXPECT_EQ(frames, length) << file.file;
        EXPECT_TRUE(audible) << file.file;
    }
}

// Cut to 5000 bytes, a module still loads and says where its file ends; so does one cut inside a
// sample. Cut before its signature it is no MOD.
TEST(ModFiles, ACutFileSaysWhereItEnds) {
    const Bytes whole = readFile(corpusFolder() + "/freedroid-data__AnarchyMenu1.mod");
    ASSERT_GT(whole.size(), 10000u);
    struct Case {
        std::size_t keep;
        const char* part;
    };
    // The patterns start at byte 1084, 1024 bytes each; the last sample is number 31 or below.
    const std::vector<Case> cases = {{5000, "pattern 3"}, {1084, "pattern 0"}};
    for (const Case& c : cases) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        TxmModule* loaded = nullptr;
        // No error buffer is passed here, since the load is expected to succeed.
        ASSERT_EQ(txmLoadMemory(cut.data(), cut.size(), &loaded, nullptr, 0), TxmOk) << c.keep;
        const TxmModulePtr song(loaded);
        // The cut must produce exactly one warning, and that warning is the truncation.
        ASSERT_EQ(txmWarningCount(song.get()), 1);
        TxmWarningKind kind{};
        EXPECT_EQ(std::string(txmWarningText(song.get(), 0, &kind)),
                  "the file ends after " + std::to_string(c.keep) + " bytes, while " + c.part +
                      " is being read; the missing data is read as zeroes");
        EXPECT_EQ(kind, TxmWarningTruncated);
    }
    // Dropping the last byte ends the file inside the data of the last sample that has any data.
    const xm::ModulePtr lastCut = loadBytes(Bytes(whole.begin(), whole.end() - 1));
    ASSERT_TRUE(lastCut);
    ASSERT_EQ(lastCut->warnings.size(), 1u);
    const std::string truncation = lastCut->warnings[0].text;
    std::int32_t last = 0;
    // Keeps the one-based number of the highest-numbered sample that has data, since each later
    // match overwrites an earlier one.
    for (std::int32_t i = 0; i < lastCut->instrumentCount; ++i) {
        if (lastCut->instruments[i].samples[0]->length != 0) last = i + 1;
    }
    EXPECT_EQ(truncation, "the file ends after " + std::to_string(whole.size() - 1) +
                              " bytes, while sample " + std::to_string(last) +
                              "'s data is being read; the missing data is read as zeroes");
    TxmModule* none = nullptr;
    // At 1000 bytes the file stops before its signature, so the library refuses it as no module
    // instead of loading it with a warning.
    EXPECT_EQ(txmLoadMemory(whole.data(), 1000, &none, nullptr, 0), TxmErrorModule);
}

} // namespace
