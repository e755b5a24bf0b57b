// Tests of the replay engine on small built modules: per-tick channel state, effects and the song position.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "music/device/device.h"
#include "music/module/effect_codes.h"
#include "music/module/module.h"
#include "music/parts/song.h"
#include "music/player/channel.h"
#include "music/player/pitch.h"
#include "music/player/replay.h"
#include "music/player/voice.h"
#include "tests/music/replay_trace.h"
#include "tests/support/case_name.h"
#include "tests/support/xm_builder.h"

namespace {

using namespace replay_trace;

// One row at speed 6 whose only cell holds C-4 with instrument 1 plus the commands under test.
struct RowCase {
    // Used only as the case name, through caseName.
    const char* name;
    // Raw volume-column byte, where 0 means an empty column.
    std::uint8_t volumeColumn;
    Effect effect;
    std::uint8_t parameter;
    // Selects which value of each traced tick is compared.
    Field field;
    std::vector<std::int32_t> ticks; // the field on ticks 0 to 5
};

// Joins the Replay fixture with the RowCase parameter, so each case runs on a fresh fixture.
class RowEffect : public Replay, public testing::WithParamInterface<RowCase> {};

TEST_P(RowEffect, TickByTick) {
    const RowCase& c = GetParam();
    xm::Module module = baseModule();
    // The single cell is pattern 0, row 0, channel 0: C-4 on instrument 1, plus the column byte
    // and effect under test.
    cellAt(module, 0, 0, 0) = {noteC4, 1, c.volumeColumn, effectCode(c.effect), c.parameter};
    start(module);
    // The six traced ticks are the whole row at speed 6.
    expectTicks(run(6), c.field, c.ticks, c.name);
}

// From the numbers: arpeggio 037 adds 3 × 64 and 7 × 64 units on ticks 1 and 2, and repeats.
// Portamento multiplies the parameter by 4, so 01 steps by 4. Fine portamento E12 moves 2 × 4 = 8
// once, and extra fine X13 moves 3. Set volume C80 stores 128 while the voice gets 255, and G7F
// stops at 64. Retrigger R12 fires every 2 ticks and lowers the volume by 1 each time. RF2 doubles
// 40 up to the ceiling of 64, and R63 on tick 3 gives 40 × 2 / 3 = 26. Tremor T11 holds the volume
// for 2 ticks and silences it for 2.
const RowCase rowCases[] = {
    {"arpeggio 037", 0, Effect::Arpeggio, 0x37, periodDelta, {0, 192, 448, 0, 192, 448}},
    {"portamento up 101", 0, Effect::PortamentoUp, 0x01, period, {4608, 4604, 4600, 4596, 4592, 4588}},
    {"portamento down 202", 0, Effect::PortamentoDown, 0x02, period, {4608, 4616, 4624, 4632, 4640, 4648}},
    {"vibrato 448", 0, Effect::Vibrato, 0x48, periodDelta, {0, 0, -24, -44, -56, -60}},
    {"vibrato and volume slide 602", 0, Effect::VibratoVolumeSlide, 0x02, volume, {40, 38, 36, 34, 32, 30}},
    {"set panning 830", 0, Effect::SetPanning, 0x30, panning, {48, 48, 48, 48, 48, 48}},
    {"volume slide A30", 0, Effect::VolumeSlide, 0x30, volume, {40, 43, 46, 49, 52, 55}},
    {"volume slide A02", 0, Effect::VolumeSlide, 0x02, volume, {40, 38, 36, 34, 32, 30}},
    {"set volume C80 keeps 128", 0, Effect::SetVolume, 0x80, volume, {128, 128, 128, 128, 128, 128}},
    {"set volume C80 reaches the voice",
     0,
     Effect::SetVolume,
     0x80,
     voiceVolume,
     {255, 255, 255, 255, 255, 255}},
    {"global volume G20", 0, Effect::GlobalVolume, 0x20, globalVolume, {32, 32, 32, 32, 32, 32}},
    {"global volume G7F is at most 64",
     0,
     Effect::GlobalVolume,
     0x7F,
     globalVolume,
     {64, 64, 64, 64, 64, 64}},
    {"global volume slide H02", 0, Effect::GlobalVolumeSlide, 0x02, globalVolume, {64, 62, 60, 58, 56, 54}},
    {"key off K00 without envelope", 0, Effect::KeyOff, 0x00, voiceVolume, {0, 0, 0, 0, 0, 0}},
    {"panning slide P20", 0, Effect::PanningSlide, 0x20, panning, {128, 130, 132, 134, 136, 138}},
    {"panning slide P03", 0, Effect::PanningSlide, 0x03, panning, {128, 125, 122, 119, 116, 113}},
    {"multi retrigger R12 volume", 0, Effect::MultiRetrigger, 0x12, volume, {40, 40, 39, 39, 38, 38}},
    {"multi retrigger R12 trigger", 0, Effect::MultiRetrigger, 0x12, triggered, {1, 0, 1, 0, 1, 0}},
    {"multi retrigger RF2 doubles", 0, Effect::MultiRetrigger, 0xF2, volume, {40, 40, 64, 64, 64, 64}},
    {"multi retrigger R63 two thirds", 0, Effect::MultiRetrigger, 0x63, volume, {40, 40, 40, 26, 26, 26}},
    {"tremor T11", 0, Effect::Tremor, 0x11, heardVolume, {40, 40, 0, 0, 40, 40}},
    {"extra fine portamento up X13",
     0,
     Effect::ExtraFinePortamento,
     extraFineParameter(ExtraFineDirection::Up, 3),
     period,
     {4605, 4605, 4605, 4605, 4605, 4605}},
    {"extra fine portamento down X23",
     0,
     Effect::ExtraFinePortamento,
     extraFineParameter(ExtraFineDirection::Down, 3),
     period,
     {4611, 4611, 4611, 4611, 4611, 4611}},
    {"fine portamento up E12",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::FinePortamentoUp, 2),
     period,
     {4600, 4600, 4600, 4600, 4600, 4600}},
    {"fine portamento down E22",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::FinePortamentoDown, 2),
     period,
     {4616, 4616, 4616, 4616, 4616, 4616}},
    {"set panning E84",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::SetPanning, 4),
     panning,
     {64, 64, 64, 64, 64, 64}},
    {"retrigger E93",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::Retrigger, 3),
     triggered,
     {1, 0, 0, 1, 0, 0}},
    {"fine volume up EA3",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::FineVolumeUp, 3),
     volume,
     {43, 43, 43, 43, 43, 43}},
    {"fine volume down EB3",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::FineVolumeDown, 3),
     volume,
     {37, 37, 37, 37, 37, 37}},
    {"note cut EC2",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::NoteCut, 2),
     volume,
     {40, 40, 0, 0, 0, 0}},
    {"note delay ED2 triggers on tick 2",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::NoteDelay, 2),
     triggered,
     {0, 0, 1, 0, 0, 0}},
    {"note delay ED2 period",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::NoteDelay, 2),
     period,
     {0, 0, 4608, 4608, 4608, 4608}},
    {"note delay ED0 never triggers",
     0,
     Effect::Extended,
     extendedParameter(ExtendedEffect::NoteDelay, 0),
     triggered,
     {0, 0, 0, 0, 0, 0}},
    {"tremolo 7xy does nothing", 0, Effect::Tremolo, 0x48, volume, {40, 40, 40, 40, 40, 40}},
    {"unlisted effect 35 does nothing",
     0,
     static_cast<Effect>(lastEffectType),
     0x48,
     period,
     {4608, 4608, 4608, 4608, 4608, 4608}},
    {"volume column set 0x30", setVolumeByte(32), Effect::Arpeggio, 0, volume, {32, 32, 32, 32, 32, 32}},
    {"volume column 0x51 does nothing", 0x51, Effect::Arpeggio, 0, volume, {40, 40, 40, 40, 40, 40}},
    {"volume column slide down 0x65",
     volumeColumnByte(VolumeCommand::SlideDown, 5),
     Effect::Arpeggio,
     0,
     volume,
     {35, 30, 25, 20, 15, 10}},
    {"volume column slide up 0x75",
     volumeColumnByte(VolumeCommand::SlideUp, 5),
     Effect::Arpeggio,
     0,
     volume,
     {45, 50, 55, 60, 64, 64}},
    {"volume column fine down 0x85",
     volumeColumnByte(VolumeCommand::FineSlideDown, 5),
     Effect::Arpeggio,
     0,
     volume,
     {35, 35, 35, 35, 35, 35}},
    {"volume column fine up 0x95",
     volumeColumnByte(VolumeCommand::FineSlideUp, 5),
     Effect::Arpeggio,
     0,
     volume,
     {45, 45, 45, 45, 45, 45}},
    {"volume column panning 0xC4",
     volumeColumnByte(VolumeCommand::SetPanning, 4),
     Effect::Arpeggio,
     0,
     panning,
     {64, 64, 64, 64, 64, 64}},
    {"volume column panning left 0xD3",
     volumeColumnByte(VolumeCommand::PanningSlideLeft, 3),
     Effect::Arpeggio,
     0,
     panning,
     {125, 122, 119, 116, 113, 110}},
    {"volume column panning right 0xE3",
     volumeColumnByte(VolumeCommand::PanningSlideRight, 3),
     Effect::Arpeggio,
     0,
     panning,
     {131, 134, 137, 140, 143, 146}},
    {"volume column set then effect slide",
     setVolumeByte(16),
     Effect::VolumeSlide,
     0x01,
     volume,
     {16, 15, 14, 13, 12, 11}},
};

// Each case's name is turned into a test name by caseName.
INSTANTIATE_TEST_SUITE_P(Effects, RowEffect, testing::ValuesIn(rowCases),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             return caseName(info.param.name);
                         });

// The effects the library's players add, each on a song that plays every effect and on one that
// plays as the intro's does: row 0 holds C-4 and the first command, row 1 the second (and a note).
struct CompleteEffectCase {
    const char* name;
    xm::Cell row0;
    // Row 1 often has no note, so the command carries on from the C-4 started on row 0.
    xm::Cell row1;
    Field field;
    std::vector<std::int32_t> complete; // the field on row 1's ticks 0 to 5
    // The expected values when completeEffects is off.
    std::vector<std::int32_t> intro;
};

// What the voice hears: the stored period plus that tick's vibrato, arpeggio or glissando delta.
const Field heardPeriod = [](const ChannelTick& t) { return t.period + t.periodDelta; };

class CompleteEffect : public Replay, public testing::WithParamInterface<CompleteEffectCase> {};

TEST_P(CompleteEffect, OnlyWhereTheSongPlaysEveryEffect) {
    const CompleteEffectCase& c = GetParam();
    // Each case runs twice on a freshly built module, first with the flag on and then with it off.
    for (const bool complete : {true, false}) {
        xm::Module module = baseModule();
        cellAt(module, 0, 0, 0) = c.row0;
        cellAt(module, 0, 1, 0) = c.row1;
        load(module);
        // The flag is set on the loaded module between load and begin, so playing starts with it
        // already in force.
        loaded->completeEffects = complete;
        begin();
        // Row 0's six ticks are played and thrown away; only row 1 is compared.
        run(6);
        expectTicks(run(6), c.field, complete ? c.complete : c.intro,
                    std::string(c.name) + (complete ? "" : " as in the intro"));
    }
}

// E72 selects the square tremolo wave.
const std::uint8_t tremoloSquare = extendedParameter(ExtendedEffect::TremoloWaveform, 2);
// E31 turns glissando on for the slide on the next row.
const std::uint8_t glissandoOn = extendedParameter(ExtendedEffect::Glissando, 1);

// Tremolo 742 at depth 2 raises the heard volume to 47 while the stored volume stays 40. A square
// wave at depth 4 adds 15, and depth F is stopped at 64. The glissando slide of 5 × 4 = 20 units a
// tick is heard only at whole semitones (4608, then 4544), while the intro glides. E50 names −8
// eighths, a whole semitone down, so the next C-4 plays at 4608 + 64 = 4672.
const CompleteEffectCase completeEffectCases[] = {
    // Sine at speed 4 from position 0; the stored volume stays.
    {"tremolo 742",
     {noteC4, 1, 0, 0, 0},
     {0, 0, 0, effectCode(Effect::Tremolo), 0x42},
     heardVolume,
     {40, 40, 43, 45, 47, 47},
     {40, 40, 40, 40, 40, 40}},
    {"tremolo 742 keeps the volume",
     {noteC4, 1, 0, 0, 0},
     {0, 0, 0, effectCode(Effect::Tremolo), 0x42},
     volume,
     {40, 40, 40, 40, 40, 40},
     {40, 40, 40, 40, 40, 40}},
    {"tremolo waveform E72 square, 744",
     {noteC4, 1, 0, effectCode(Effect::Extended), tremoloSquare},
     {0, 0, 0, effectCode(Effect::Tremolo), 0x44},
     heardVolume,
     {40, 55, 55, 55, 55, 55},
     {40, 40, 40, 40, 40, 40}},
    {"tremolo stops at 64",
     {noteC4, 1, 0, effectCode(Effect::Extended), tremoloSquare},
     {0, 0, 0, effectCode(Effect::Tremolo), 0x4F},
     heardVolume,
     {40, 64, 64, 64, 64, 64},
     {40, 40, 40, 40, 40, 40}},
    // A slide of 20 units a tick toward C-5 is heard in semitones of 64 units.
    {"glissando E31 then 305",
     {noteC4, 1, 0, effectCode(Effect::Extended), glissandoOn},
     {noteC4 + 12, 0, 0, effectCode(Effect::TonePortamento), 0x05},
     heardPeriod,
     {4608, 4608, 4544, 4544, 4544, 4480},
     {4608, 4588, 4568, 4548, 4528, 4508}},
    // E5x names x - 8 eighths of a semitone, 16 finetune units each: the next note plays it.
    {"set finetune E5C",
     {noteC4, 1, 0, effectCode(Effect::Extended), extendedParameter(ExtendedEffect::SetFinetune, 0xC)},
     {noteC4, 0, 0, 0, 0},
     period,
     {4576, 4576, 4576, 4576, 4576, 4576},
     {4602, 4602, 4602, 4602, 4602, 4602}},
    {"set finetune E50",
     {noteC4, 1, 0, effectCode(Effect::Extended), extendedParameter(ExtendedEffect::SetFinetune, 0)},
     {noteC4, 0, 0, 0, 0},
     period,
     {4672, 4672, 4672, 4672, 4672, 4672},
     {4608, 4608, 4608, 4608, 4608, 4608}},
};

INSTANTIATE_TEST_SUITE_P(Effects, CompleteEffect, testing::ValuesIn(completeEffectCases),
                         [](const testing::TestParamInfo<CompleteEffectCase>& info) {
                             return caseName(info.param.name);
                         });

TEST_F(Replay, VolumeColumn65AtSpeed6LowersTheVolumeBy30) {
    xm::Module module = baseModule();
    // Slide down by 5 on every tick of a row at speed 6: 6 × 5 = 30 below the sample volume.
    cellAt(module, 0, 0, 0) = {noteC4, 1, volumeColumnByte(VolumeCommand::SlideDown, 5), 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(7);
    EXPECT_EQ(trace[5].volume, sampleVolume - 30) << where(trace[5]);
    // Index 6 is row 1, tick 0, one row after the slide row.
    EXPECT_EQ(trace[6].row, 1);
    EXPECT_EQ(trace[6].volume, sampleVolume - 30) << "an empty volume column on the next row changes nothing";
}

TEST_F(Replay, NoteStartsTheVoice) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    start(module);
    // A new note must raise Trigger and all three change flags on its first tick.
    const ChannelTick t = run(1)[0];
    EXPECT_EQ(t.flags & (Trigger | FrequencyChanged | VolumeChanged | PanningChanged),
              Trigger | FrequencyChanged | VolumeChanged | PanningChanged)
        << where(t);
    EXPECT_EQ(t.voiceSample, loaded->instruments[0].samples[0]);
    // C-4 with no finetune or relative note plays at 8363 Hz, and panning 128 is the middle.
    EXPECT_EQ(t.voiceFrequency, 8363);
    EXPECT_EQ(t.voiceVolume, 79); // 40 x 64 x 65536 x 64 x 255 / 2^35
    EXPECT_EQ(t.voicePanning, 128);
}

TEST_F(Replay, F03AfterEE2InALaterChannel) {
    // Two channels: EE2 sits in channel 0 and F03 in channel 1 of the same row.
    xm::Module module = baseModule(2, 4);
    cellAt(module, 0, 0, 0) = {0, 0, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternDelay, 2)};
    cellAt(module, 0, 0, 1) = {0, 0, 0, effectCode(Effect::SpeedTempo), 0x03};
    start(module);
    run(1);
    // The delay is worked out from speed 6, which still holds when channel 0's EE2 is read, so 2 ×
    // 6 = 12 even though F03 then sets speed 3.
    EXPECT_EQ(song->patternDelay, 12) << "2 x the speed before F03";
    EXPECT_EQ(song->speed, 3);
    std::vector<std::int32_t> rowOfTick;
    // One tick of row 0 was already used by run(1), so 14 more ticks of row 0 follow and then 3 of
    // row 1.
    for (const ChannelTick& t : run(14 + 3)) {
        if (t.channel == 0) rowOfTick.push_back(t.row);
    }
    EXPECT_EQ(std::count(rowOfTick.begin(), rowOfTick.end(), 0), 14) << "row 0 lasts 3 + 12 ticks";
    EXPECT_EQ(std::count(rowOfTick.begin(), rowOfTick.end(), 1), 3);
}

TEST_F(Replay, PatternDelayRunsTheRowsEffectsWithLargerTicks) {
    xm::Module module = baseModule(2);
    // Channel 0 holds the note with EC8. Tick 8 exists only because EE1 in channel 1 stretches the
    // row to 12 ticks.
    cellAt(module, 0, 0,
           0) = {noteC4, 1, 0, effectCode(Effect::Extended),
                 extendedParameter(ExtendedEffect::NoteCut, 8)}; // note cut on tick 8 of the delayed row
    cellAt(module, 0, 0, 1) = {0, 0, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternDelay, 1)};
    start(module);
    const std::vector<ChannelTick> trace = run(13);
    // Indices 0 to 11 are the delayed row, and index 12 is row 1, tick 0.
    expectTicks(trace, volume, {40, 40, 40, 40, 40, 40, 40, 40, 0, 0, 0, 0, 0}, "volume with EC8 and EE1");
    expectTicks(
        trace, [](const ChannelTick& t) { return t.row; }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        "row of each tick");
}

struct SpeedCase {
    std::uint8_t parameter;
    std::int32_t ticksPerRow;
    std::int32_t bpm;
    std::int32_t samplesPerTick;
};

TEST_F(Replay, SpeedAndTempo) {
    // Parameters below 0x20 set the ticks per row, with 00 giving 1 here; from 0x20 up they set
    // the bpm. The sample counts 640, 2500 and 313 are 160000 divided by twice the bpm, rounded
    // down.
    const SpeedCase cases[] = {
        {0x00, 1, 125, 640}, {0x1F, 31, 125, 640}, {0x20, 6, 32, 2500}, {0xFF, 6, 255, 313}};
    for (const SpeedCase& c : cases) {
        xm::Module module = baseModule(1, 4);
        cellAt(module, 0, 0, 0) = {0, 0, 0, effectCode(Effect::SpeedTempo), c.parameter};
        start(module);
        std::vector<std::int32_t> rowOfTick;
        // Two rows of ticks are traced, and each row must count exactly ticksPerRow of them.
        for (const ChannelTick& t : run(2 * c.ticksPerRow))
            rowOfTick.push_back(t.row);
        EXPECT_EQ(std::count(rowOfTick.begin(), rowOfTick.end(), 0), c.ticksPerRow)
            << "F" << int(c.parameter);
        EXPECT_EQ(std::count(rowOfTick.begin(), rowOfTick.end(), 1), c.ticksPerRow)
            << "F" << int(c.parameter);
        EXPECT_EQ(song->bpm, c.bpm);
        EXPECT_EQ(song->samplesPerTick, c.samplesPerTick);
    }
}

// Row ticks of a module of `orders` order entries over patterns of 4 rows at speed 1.
struct FlowCase {
    const char* name;
    std::vector<std::uint8_t> orders;
    std::uint16_t restart;
    // One entry per pattern, giving its row count; pattern p is entry p.
    std::vector<std::uint16_t> patternRows;
    // (pattern, row, channel, effect, parameter) of the cells that steer the flow.
    std::vector<std::array<std::uint8_t, 5>> effects;
    // The expected order position and row of each successive row tick.
    std::vector<std::pair<std::int32_t, std::int32_t>> rows; // (order, row) of the row ticks
};

class PositionFlow : public Replay, public testing::WithParamInterface<FlowCase> {};

TEST_P(PositionFlow, RowTicks) {
    const FlowCase& c = GetParam();
    xm::Module module = baseModule(2);
    // At speed 1 every tick starts a new row, so each traced tick is a row tick.
    module.speed = 1;
    module.orders = c.orders;
    module.restartPosition = c.restart;
    // The base patterns are replaced by empty ones of the given lengths before the steering cells
    // are written into them.
    module.patterns.clear();
    for (std::uint16_t rows : c.patternRows) {
        xm::Pattern pattern;
        pattern.rows = rows;
        module.patterns.push_back(pattern);
    }
    // Each steering cell has only an effect and parameter, with no note or instrument.
    for (const auto& [pattern, row, channel, effect, parameter] : c.effects) {
        cellAt(module, pattern, row, channel) = {0, 0, 0, effect, parameter};
    }
    start(module);
    EXPECT_EQ(rowsPlayed(static_cast<int>(c.rows.size())), c.rows) << c.name;
}

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Dxy parameters read as two decimal digits: D12 is row 12, and D70 is row 70, which is past 4
// rows and so gives row 0, as 0x15 does in an 8-row pattern. A break on the last order wraps to
// order 0, not to the restart position. B02 with D03 in the same row lands on order 2, row 3. D03
// followed by B02 in a later channel lands on row 0. A restart of 7 in a song of 2 orders gives
// order 0.
const FlowCase flowCases[] = {
    {"natural end goes to the restart position",
     {0, 1, 2},
     1,
     {2, 2, 2},
     {},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {2, 0}}},
    {"a break on the last order goes to 0",
     {0, 1, 2},
     1,
     {2, 2, 2},
     {{2, 0, 0, effectCode(Effect::PatternBreak), 0x01}},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {0, 1}, {1, 0}}},
    {"Bxx beyond the song length goes to 0",
     {0, 1, 2},
     0,
     {2, 2, 2},
     {{1, 0, 0, effectCode(Effect::PositionJump), 0x05}},
     {{0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 1}}},
    {"B02 jumps to order 2",
     {0, 1, 2},
     0,
     {2, 2, 2},
     {{0, 0, 1, effectCode(Effect::PositionJump), 0x02}},
     {{0, 0}, {2, 0}, {2, 1}, {0, 0}}},
    {"D70 goes to row 0 of the next order",
     {0, 1},
     0,
     {4, 4},
     {{0, 1, 0, effectCode(Effect::PatternBreak), 0x70}},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    {"D12 goes to row 12 of the next order",
     {0, 1},
     0,
     {4, 16},
     {{0, 0, 0, effectCode(Effect::PatternBreak), 0x12}},
     {{0, 0}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {0, 0}}},
    {"a break beyond a short pattern starts it at its top",
     {0, 1},
     0,
     {4, 8},
     {{0, 0, 0, effectCode(Effect::PatternBreak), 0x15}},
     {{0, 0}, {1, 0}, {1, 1}}},
    {"Bxx then Dxy keeps the jump's order",
     {0, 1, 2},
     0,
     {4, 4, 4},
     {{0, 0, 0, effectCode(Effect::PositionJump), 0x02}, {0, 0, 1, effectCode(Effect::PatternBreak), 0x03}},
     {{0, 0}, {2, 3}, {0, 0}}},
    {"Dxy then Bxx in a later channel resets the row",
     {0, 1, 2},
     0,
     {4, 4, 4},
     {{0, 0, 0, effectCode(Effect::PatternBreak), 0x03}, {0, 0, 1, effectCode(Effect::PositionJump), 0x02}},
     {{0, 0}, {2, 0}, {2, 1}}},
    {"a restart beyond the song length goes to 0",
     {0, 1},
     7,
     {2, 2},
     {},
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Orders, PositionFlow, testing::ValuesIn(flowCases),
                         [](const testing::TestParamInfo<FlowCase>& info) {
                             return caseName(info.param.name);
                         });

// The loader never hands over a pattern of 0 rows or a song of no orders; a song changed after
// loading still plays safely.
TEST_F(Replay, PatternOfNoRowsPlaysOneEmptyRow) {
    xm::Module module = baseModule(2, 2);
    module.speed = 1;
    // The pattern used by order 1 gets a D10 on row 0. Because its rows are set to 0 after
    // loading, that break is never read, and (1, 0) is followed by (2, 0).
    module.orders = {0, 1, 0};
    // Pattern 1 has to exist before load so that cellAt can place the break in it.
    module.patterns.push_back(module.patterns[0]);
    cellAt(module, 1, 0, 0) = {0, 0, 0, effectCode(Effect::PatternBreak), 0x10};
    load(module);
    loaded->patterns[1].rows = 0;
    begin();
    EXPECT_EQ(rowsPlayed(5), (Rows{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}}));
}

// No orders, no pattern: every row tick plays one empty row at order 0, whatever pattern 0 holds.
TEST_F(Replay, SongOfNoOrdersPlaysEmptyRows) {
    xm::Module module = baseModule(1, 2);
    module.speed = 1;
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    load(module);
    // Setting songLength to 0 after loading builds a song the loader would not hand over.
    loaded->songLength = 0;
    begin();
    EXPECT_EQ(rowsPlayed(5), (Rows{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // Period 0 on channel 0 shows that the C-4 in pattern 0 never triggered.
    EXPECT_EQ(song->channels[0].period, 0) << "the note of pattern 0 never plays";
}

TEST_F(Replay, OrderNamingNoPatternPlaysOneEmptyRow) {
    xm::Module module = baseModule(1, 2);
    module.speed = 1;
    module.orders = {0, 0};
    load(module);
    // 200 is far past the pattern count. That order plays (1, 0) alone, and then the song wraps to
    // order 0.
    loaded->orderTable[1] = 200;
    begin();
    EXPECT_EQ(rowsPlayed(5), (Rows{{0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 1}}));
}

TEST_F(Replay, PatternLoopPlaysRowsFourToTenThreeTimes) {
    xm::Module module = baseModule(1, 16);
    module.speed = 1;
    // E60 on row 4 marks the loop start, and E62 on row 10 sends play back to it twice, so rows 4
    // to 10 are heard three times in all.
    cellAt(module, 0, 4, 0) = {0, 0, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternLoop, 0)};
    cellAt(module, 0, 10, 0) = {0, 0, 0, effectCode(Effect::Extended),
                                extendedParameter(ExtendedEffect::PatternLoop, 2)};
    start(module);
    Rows expected;
    for (std::int32_t r = 0; r <= 10; ++r)
        expected.emplace_back(0, r);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t r = 4; r <= 10; ++r)
            expected.emplace_back(0, r);
    }
    for (std::int32_t r = 11; r < 16; ++r)
        expected.emplace_back(0, r);
    // After row 15, the one order wraps back to row 0.
    expected.emplace_back(0, 0);
    EXPECT_EQ(rowsPlayed(static_cast<int>(expected.size())), expected);
}

TEST_F(Replay, PatternLoopKeepsRunningItsOwnRowsEffects) {
    // The loop end row slides the volume on its later ticks; it must not read another row's cells.
    xm::Module module = baseModule(1, 8);
    // E60 marks row 0 as the loop start. Row 1's E61 jumps back to it once, after row 1's ticks
    // have run.
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternLoop, 0)};
    cellAt(module, 0, 1, 0) = {0, 0, volumeColumnByte(VolumeCommand::SlideDown, 2),
                               effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternLoop, 1)};
    start(module);
    const std::vector<ChannelTick> trace = run(12);
    // Trace indices 6 to 11 are row 1. Its volume-column slide of 2 runs on all six of them, from
    // 40 down to 28.
    expectTicks(std::vector<ChannelTick>(trace.begin() + 6, trace.end()), volume, {38, 36, 34, 32, 30, 28},
                "volume on the loop's end row");
    // The next row tick after the loop row is row 0 again, reached by the loop jump.
    EXPECT_EQ(rowsPlayed(1), (Rows{{0, 0}}));
}

TEST_F(Replay, PatternLoopFromRowZeroAndABreakInTheSameRowWins) {
    xm::Module module = baseModule(2, 8);
    module.speed = 1;
    module.orders = {0, 0};
    cellAt(module, 0, 0, 0) = {0, 0, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternLoop, 0)};
    cellAt(module, 0, 2, 0) = {0, 0, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::PatternLoop, 1)};
    // Channel 1's D05 sits on the same row as the E61 loop end, and play moves to order 1, row 5
    // instead of looping.
    cellAt(module, 0, 2, 1) = {0, 0, 0, effectCode(Effect::PatternBreak), 0x05};
    start(module);
    EXPECT_EQ(rowsPlayed(5), (Rows{{0, 0}, {0, 1}, {0, 2}, {1, 5}, {1, 6}}));
}

TEST_F(Replay, KeyOffWithoutVolumeEnvelopeSilencesTheRow) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    cellAt(module, 0, 1, 0) = {keyOff, 0, 0, 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(12);
    // Index 5 is the last tick of the note's row, which must still be audible; key-off arrives at
    // index 6.
    EXPECT_GT(trace[5].voiceVolume, 0) << where(trace[5]);
    for (std::size_t i = 6; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].voiceVolume, 0) << where(trace[i]);
        EXPECT_EQ(trace[i].envelope, 0) << where(trace[i]);
    }
}

TEST_F(Replay, KeyOffMovesASustainedEnvelopeOnAndFades) {
    xm::Module module = baseModule();
    xm::Envelope& envelope = module.instruments[0].volumeEnvelope;
    // Three points falling by 32 every 4 ticks, so the value at x = 4 is 32.
    envelope.points = {{0, 64}, {4, 32}, {8, 0}};
    envelope.sustain = 1;
    // With sustain on point 1, the envelope stops at x = 4 and stays there until the key is
    // released.
    envelope.type = EnvelopeOn | EnvelopeSustain;
    module.instruments[0].fadeout = 0x400; // 0x800 per tick once released
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    cellAt(module, 0, 2, 0) = {keyOff, 0, 0, 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(18);
    for (std::size_t i = 4; i < 12; ++i)
        EXPECT_EQ(trace[i].envelope, 32) << "holding at " << where(trace[i]);
    // Index 11 is the last tick before key-off on row 2, and the fade-out is still untouched.
    EXPECT_EQ(trace[11].fadeout, fadeoutFull);
    expectTicks(
        std::vector<ChannelTick>(trace.begin() + 12, trace.end()),
        [](const ChannelTick& t) { return t.envelope; }, {32, 24, 16, 8, 0, 0}, "envelope after key-off");
    expectTicks(
        std::vector<ChannelTick>(trace.begin() + 12, trace.end()),
        [](const ChannelTick& t) { return t.fadeout; },
        {65536 - 0x800, 65536 - 2 * 0x800, 65536 - 3 * 0x800, 65536 - 4 * 0x800, 65536 - 5 * 0x800,
         65536 - 6 * 0x800},
        "fade-out after key-off");
}

TEST_F(Replay, EnvelopePositionLxx) {
    xm::Module module = baseModule();
    xm::Envelope& envelope = module.instruments[0].volumeEnvelope;
    // The volume falls linearly from 64 at x = 0 to 0 at x = 10.
    envelope.points = {{0, 64}, {10, 0}};
    envelope.type = EnvelopeOn;
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    cellAt(module, 0, 1, 0) = {0, 0, 0, effectCode(Effect::EnvelopePosition), 0x05};
    start(module);
    const std::vector<ChannelTick> trace = run(12);
    expectTicks(
        std::vector<ChannelTick>(trace.begin() + 6, trace.end()),
        [](const ChannelTick& t) { return t.envelope; }, {32, 25, 19, 12, 6, 0}, "envelope after L05");
}

struct PortaCase {
    const char* name;
    // 0 leaves the porta row without an instrument. 2 names the second instrument, which is added
    // with a quieter, shifted sample.
    std::uint8_t instrument; // on the porta row
    Effect effect;
    std::uint8_t parameter;
    // The stored volume expected on tick 0 of the porta row.
    std::int32_t volumeOnPortaRow;
};

TEST_F(Replay, TonePortamentoKeepsTheOldNote) {
    // Row 1 sets the porta speed (310) with no note to slide to; row 2 is the porta row.
    const PortaCase cases[] = {
        {"3xx without instrument keeps the volume", 0, Effect::TonePortamento, 0x10, 16},
        {"3xx with an instrument restarts from the old sample", 2, Effect::TonePortamento, 0x10,
         sampleVolume},
        {"5xy with an instrument restarts from the old sample", 2, Effect::TonePortamentoVolumeSlide, 0x00,
         sampleVolume},
        {"5xy without instrument slides at the remembered speed", 0, Effect::TonePortamentoVolumeSlide, 0x00,
         16},
    };
    for (const PortaCase& c : cases) {
        xm::Module module = baseModule();
        // The second instrument's sample has volume 20 and is an octave up, so any use of it would
        // show in the volume or the period.
        xm::Sample quiet = loopedSample();
        quiet.volume = 20;
        quiet.relativeNote = 12;
        xm::Instrument second;
        second.samples.push_back(quiet);
        module.instruments.push_back(second);
        // The column sets volume 16 on row 0.
        cellAt(module, 0, 0, 0) = {noteC4, 1, setVolumeByte(16), 0, 0};
        cellAt(module, 0, 1, 0) = {0, 0, 0, effectCode(Effect::TonePortamento), 0x10};
        cellAt(module, 0, 2, 0) = {noteC4 + 1, c.instrument, 0, effectCode(c.effect), c.parameter};
        start(module);
        const std::vector<ChannelTick> trace = run(18);
        const Sample* first = loaded->instruments[0].samples[0];
        for (std::size_t i = 12; i < 18; ++i) {
            EXPECT_EQ(trace[i].flags & Trigger, 0) << c.name << " at " << where(trace[i]);
            EXPECT_EQ(trace[i].voiceSample, first) << c.name << " at " << where(trace[i]);
        }
        // An instrument on the porta row resets the volume to the old sample's 40, not to 20.
        // Without one, the 16 set on row 0 stays.
        EXPECT_EQ(trace[12].volume, c.volumeOnPortaRow) << c.name;
        // The channel keeps instrument 0, whatever instrument the porta row names.
        EXPECT_EQ(song->channels[0].instrumentIndex, 0) << c.name;
        // Speed 0x10 slides the semitone (64 units) in one tick.
        expectTicks(std::vector<ChannelTick>(trace.begin() + 6, trace.end()), period,
                    {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4544, 4544, 4544, 4544}, c.name);
    }
}

TEST_F(Replay, VolumeColumnTonePortamentoAloneHasNothingToSlide) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    // No porta speed has been set before this row, and the volume-column porta carries its own
    // speed of 4.
    cellAt(module, 0, 1, 0) = {noteC4 + 12, 0, volumeColumnByte(VolumeCommand::TonePortamento, 4), 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(12);
    EXPECT_EQ(trace[6].flags & Trigger, 0) << where(trace[6]);
    expectTicks(std::vector<ChannelTick>(trace.begin() + 6, trace.end()), period,
                {3840, 3840, 3840, 3840, 3840, 3840}, "period with a volume-column porta");
}

TEST_F(Replay, SampleOffset) {
    xm::Module module = baseModule();
    std::vector<std::int8_t> pcm(1024, 10);
    xm::Sample longSample = xm::sample8(pcm); // no loop: the loop end is the sample end, 1024
    module.instruments[0].samples = {longSample};
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, effectCode(Effect::SampleOffset), 0x02};
    cellAt(module, 0, 1, 0) = {noteC4, 1, 0, effectCode(Effect::SampleOffset),
                               0x04}; // 1024: at the end, stops instead of starting
    cellAt(module, 0, 2, 0) = {noteC4, 1, 0, effectCode(Effect::SampleOffset), 0x00}; // remembered 0x04 again
    start(module);
    const std::vector<ChannelTick> trace = run(13);
    // 0x02 × 256 = 512 bytes into the sample.
    EXPECT_EQ(trace[0].voicePosition, 512u) << where(trace[0]);
    EXPECT_NE(trace[0].voiceSample, nullptr);
    EXPECT_EQ(trace[6].flags & (Trigger | StopVoice), StopVoice) << where(trace[6]);
    EXPECT_EQ(trace[6].voiceSample, nullptr) << "9xx beyond the sample stops the voice";
    EXPECT_EQ(trace[12].voiceSample, nullptr) << where(trace[12]);
    // Once the stop is taken, the voice keeps no start offset.
    EXPECT_EQ(song->voices.voices[0].startOffset, 0u);
}

TEST_F(Replay, InstrumentBeyondTheCountPlaysSilence) {
    xm::Module module = baseModule();
    // Instrument 5 names none of the module's instruments, so the shared emptySample is used with
    // volume 0.
    cellAt(module, 0, 0, 0) = {noteC4, 5, 0, 0, 0};
    start(module);
    const ChannelTick t = run(1)[0];
    EXPECT_EQ(t.volume, 0);
    EXPECT_EQ(t.voiceVolume, 0);
    EXPECT_EQ(t.voiceSample, &emptySample);
}

TEST_F(Replay, NoteDelayED0HoldsTheNoteBackForTheWholeRow) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    // Row 1 has C-5, instrument 1 and volume 0, all held back by ED0, which never reaches its tick
    // within the row.
    cellAt(module, 0, 1, 0) = {noteC4 + 12, 1, setVolumeByte(0), effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::NoteDelay, 0)};
    start(module);
    const std::vector<ChannelTick> trace = run(12);
    for (std::size_t i = 6; i < 12; ++i) {
        // Auto-vibrato still resends the restored period; nothing else reaches the voice.
        EXPECT_EQ(trace[i].flags & (Trigger | VolumeChanged | PanningChanged), 0) << where(trace[i]);
        // The previous C-4's period, stored volume and 8363 Hz all stay unchanged for the whole
        // row.
        EXPECT_EQ(trace[i].period, 4608) << where(trace[i]);
        EXPECT_EQ(trace[i].volume, sampleVolume) << where(trace[i]);
        EXPECT_EQ(trace[i].voiceFrequency, 8363) << where(trace[i]);
    }
}

TEST_F(Replay, NoteDelayAppliesTheVolumeColumnOnItsTick) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, setVolumeByte(8), effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::NoteDelay, 3)};
    start(module);
    // Before tick 3 nothing has been triggered, so the volume is 0. On tick 3 the column's value
    // of 8 arrives together with the note.
    expectTicks(run(6), volume, {0, 0, 0, 8, 8, 8}, "volume with ED3 and volume column 0x18");
}

TEST_F(Replay, ArpeggioInTheAmigaTable) {
    xm::Module module = baseModule();
    // Flags 0 makes the module use the amigaPeriod table instead of 64 units a semitone.
    module.flags = 0;
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, effectCode(Effect::Arpeggio), 0x0C};
    start(module);
    const std::vector<ChannelTick> trace = run(3);
    EXPECT_EQ(trace[0].period, 1712);
    // 14317056 / 1712 is 8362.8, rounded down to 8362.
    EXPECT_EQ(trace[0].voiceFrequency, 8362);
    EXPECT_EQ(trace[1].periodDelta, 0);
    // Tick 1 plays arpeggio's first digit, 0, and tick 2 its second, 12 semitones higher.
    EXPECT_EQ(trace[2].periodDelta, amigaPeriod(60, 0) - 1712);
    EXPECT_EQ(trace[2].voiceFrequency, 14317056 / amigaPeriod(60, 0));
}

TEST_F(Replay, AmigaPeriodBelowZeroSendsANegativeFrequencyTheVoiceClamps) {
    xm::Module module = baseModule();
    module.flags = 0;
    module.speed = 1;
    // Period 113, then 60 less on each row.
    const std::uint8_t fineUp = extendedParameter(ExtendedEffect::FinePortamentoUp, 15);
    cellAt(module, 0, 0, 0) = {96, 1, 0, effectCode(Effect::Extended), fineUp};
    cellAt(module, 0, 1, 0) = {0, 0, 0, effectCode(Effect::Extended), fineUp};
    start(module);
    // Speed 1 makes each traced tick a new row, and each E1F subtracts 15 × 4 = 60 from the
    // period.
    const std::vector<ChannelTick> trace = run(2);
    EXPECT_EQ(trace[0].period, 53);
    EXPECT_EQ(trace[0].voiceFrequency, 14317056 / 53);
    EXPECT_EQ(trace[1].period, -7);
    // The frequency is sent still negative, and the voice clamps it.
    EXPECT_EQ(trace[1].voiceFrequency, 14317056 / -7) << where(trace[1]);
    EXPECT_EQ(song->voices.voices[0].stepInt, 0u);
    // 100 / 32000 of 2^32, rounded down, gives 13421772.
    EXPECT_EQ(song->voices.voices[0].stepFrac, 13421772u) << "the step of the lowest frequency, 100 Hz";
}

TEST_F(Replay, VibratoWaveformAndFinetuneCommands) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::VibratoWaveform, 2)};
    cellAt(module, 0, 1, 0) = {noteC4, 1, 0, effectCode(Effect::Vibrato), 0x1F};
    cellAt(module, 0, 2, 0) = {noteC4, 1, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::SetFinetune, 8)};
    cellAt(module, 0, 3, 0) = {noteC4, 1, 0, 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(19);
    // Square wave, depth 15: -116 at the non-negative positions 0 to 31.
    expectTicks(std::vector<ChannelTick>(trace.begin() + 6, trace.end()), periodDelta,
                {-116, -116, -116, -116, -116, -116}, "square vibrato");
    // The E58 on row 2 is kept in the play state's finetune table for instrument 0, sample 0, not
    // in the sample.
    EXPECT_EQ(song->finetunes[0][0], 8) << "E58 stays for the rest of the play";
    EXPECT_EQ(loaded->instruments[0].samples[0]->finetune, 0) << "the module keeps what it loaded";
    EXPECT_EQ(trace[12].period, 4608) << "E5x does not change the row's own period";
    // The next note is C-4 on row 3, played with finetune 8, which lowers its period by 4.
    EXPECT_EQ(trace[18].period, 4608 - 4) << "the next note uses the new finetune";
}

TEST_F(Replay, EmptySampleKeepsItsFinetune) {
    xm::Module module = baseModule();
    // Instrument 9 falls back to the shared emptySample, and E57 must not write its finetune
    // there.
    cellAt(module, 0, 0, 0) = {noteC4, 9, 0, effectCode(Effect::Extended),
                               extendedParameter(ExtendedEffect::SetFinetune, 7)};
    start(module);
    run(2);
    // emptySample is shared by every channel and song, so a change to it would outlive this test.
    EXPECT_EQ(emptySample.finetune, 0);
}

TEST_F(Replay, NotesBeyond96AreNotPlayed) {
    xm::Module module = baseModule();
    cellAt(module, 0, 0, 0) = {noteC4, 1, 0, 0, 0};
    // Note 120 is above 96, so it must neither trigger nor replace the running C-4.
    cellAt(module, 0, 1, 0) = {120, 1, 0, 0, 0};
    start(module);
    const std::vector<ChannelTick> trace = run(7);
    EXPECT_EQ(trace[6].flags & Trigger, 0) << where(trace[6]);
    EXPECT_EQ(trace[6].period, 4608) << where(trace[6]);
    // The channel keeps C-4's note index, which is one less than the cell's note number.
    EXPECT_EQ(song->channels[0].noteIndex, noteC4 - 1);
}

TEST_F(Replay, LongSlidesStayBounded) {
    // Endless slides in both directions keep periods and pannings bounded: no overflow.
    xm::Module module = baseModule(2, 1);
    // Thirty-one ticks a row and 1-row patterns. Restart position 1 loops forever on pattern 1,
    // which has no notes, so the slides never get reset.
    module.speed = 31;
    module.orders = {0, 1};
    module.restartPosition = 1;
    // Two empty patterns of 1 row each replace the base patterns before cellAt writes into them.
    module.patterns = {xm::Pattern{}, xm::Pattern{}};
    module.patterns[0].rows = 1;
    module.patterns[1].rows = 1;
    cellAt(module, 0, 0, 0) = {noteC4, 1, volumeColumnByte(VolumeCommand::PanningSlideLeft, 15),
                               effectCode(Effect::PortamentoDown), 0xFF};
    cellAt(module, 0, 0, 1) = {noteC4, 1, volumeColumnByte(VolumeCommand::PanningSlideRight, 15),
                               effectCode(Effect::PortamentoUp), 0xFF};
    cellAt(module, 1, 0, 0) = {0, 0, volumeColumnByte(VolumeCommand::PanningSlideLeft, 15),
                               effectCode(Effect::PortamentoDown), 0xFF};
    cellAt(module, 1, 0, 1) = {0, 0, volumeColumnByte(VolumeCommand::PanningSlideRight, 15),
                               effectCode(Effect::PortamentoUp), 0xFF};
    start(module);
    // 20000 ticks at 0xFF × 4 units a tick would carry an unclamped period far past periodLimit.
    for (int i = 0; i < 20000; ++i)
        replayTick(*song);
    // Channel 0 slides its period up to periodLimit and its panning down to −(1 << 16). Channel 1
    // takes the opposite directions: period down to 56 and panning up to 1 << 16.
    EXPECT_EQ(song->channels[0].period, periodLimit);
    EXPECT_EQ(song->channels[0].panning, -(1 << 16));
    EXPECT_EQ(song->channels[1].panning, 1 << 16);
    EXPECT_EQ(song->channels[1].period, 56);
    // At periodLimit, channel 0's voice frequency comes out as 0.
    EXPECT_EQ(song->voices.voices[0].frequency, 0);
}

} // namespace
