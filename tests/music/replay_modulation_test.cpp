// Per-tick traces of what effects remember and modulate: parameter memories, the multi-retrigger
// volume actions, the volume column's vibrato and tone portamento, both halves of 5xy and 6xy,
// and the instrument's panning envelope and auto-vibrato.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/module.h"
#include "tests/music/replay_trace.h"
#include "tests/support/case_name.h"
#include "tests/support/xm_builder.h"

namespace {

using namespace replay_trace;

// Builds one pattern cell with the effect turned into its number by effectCode, in the field order
// note, instrument, volume byte, effect, parameter; the cases pass note 0 and instrument 0 on rows
// that go on with the row-0 note.
xm::Cell cell(std::uint8_t note, std::uint8_t instrument, std::uint8_t volumeByte, Effect effect,
              std::uint8_t parameter) {
    return {note, instrument, volumeByte, effectCode(effect), parameter};
}

// Channel 0 of a module at speed 6 plays one cell per row; the field is checked on every tick.
struct TraceCase {
    // Turned into the gtest case name by caseName, so it may hold spaces and punctuation.
    const char* name;
    // Placed on rows 0, 1, 2 and on of channel 0; rows past its end keep whatever baseModule put
    // there.
    std::vector<xm::Cell> rows;
    Field field;
    // One expected value per tick; at speed 6 the first six belong to row 0 and the next six to
    // row 1, and the length also sets how many ticks are run.
    std::vector<std::int32_t> ticks;
};

// Replay supplies baseModule, cellAt, start and run; the parameter interface supplies one
// TraceCase per instantiated case.
class RowTrace : public Replay, public testing::WithParamInterface<TraceCase> {};

// Writes the case's rows into a fresh base module, starts it, and compares the chosen field on
// each tick against the expected list.
TEST_P(RowTrace, TickByTick) {
    const TraceCase& c = GetParam();
    xm::Module module = baseModule();
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        cellAt(module, 0, row, 0) = c.rows[row];
    }
    // The rows must be written before start, since the module is handed over there.
    start(module);
    // Running exactly as many ticks as there are expected values keeps the trace and the
    // expectation the same length.
    expectTicks(run(static_cast<int>(c.ticks.size())), c.field, c.ticks, c.name);
}

// Shared by the RowTrace suites: gtest accepts only identifier characters in case names, so the
// descriptive name goes through caseName first.
std::string traceCaseName(const testing::TestParamInfo<TraceCase>& info) {
    return caseName(info.param.name);
}

// Row 0 gives the parameter, row 1 gives 00 and must go on with the remembered one.
const TraceCase memoryCases[] = {
    {"101 then 100",
     {cell(noteC4, 1, 0, Effect::PortamentoUp, 0x02), cell(0, 0, 0, Effect::PortamentoUp, 0x00)},
     period,
     {4608, 4600, 4592, 4584, 4576, 4568, 4568, 4560, 4552, 4544, 4536, 4528}},
    {"202 then 200",
     {cell(noteC4, 1, 0, Effect::PortamentoDown, 0x02), cell(0, 0, 0, Effect::PortamentoDown, 0x00)},
     period,
     {4608, 4616, 4624, 4632, 4640, 4648, 4648, 4656, 4664, 4672, 4680, 4688}},
    {"A02 then A00",
     {cell(noteC4, 1, 0, Effect::VolumeSlide, 0x02), cell(0, 0, 0, Effect::VolumeSlide, 0x00)},
     volume,
     {40, 38, 36, 34, 32, 30, 30, 28, 26, 24, 22, 20}},
    {"A02 then 500 share the slide",
     {cell(noteC4, 1, 0, Effect::VolumeSlide, 0x02), cell(0, 0, 0, Effect::TonePortamentoVolumeSlide, 0x00)},
     volume,
     {40, 38, 36, 34, 32, 30, 30, 28, 26, 24, 22, 20}},
    {"A02 then 600 share the slide",
     {cell(noteC4, 1, 0, Effect::VolumeSlide, 0x02), cell(0, 0, 0, Effect::VibratoVolumeSlide, 0x00)},
     volume,
     {40, 38, 36, 34, 32, 30, 30, 28, 26, 24, 22, 20}},
    {"503 then A00 share the slide",
     {cell(noteC4, 1, 0, Effect::TonePortamentoVolumeSlide, 0x03), cell(0, 0, 0, Effect::VolumeSlide, 0x00)},
     volume,
     {40, 37, 34, 31, 28, 25, 25, 22, 19, 16, 13, 10}},
    {"620 then 600",
     {cell(noteC4, 1, setVolumeByte(10), Effect::VibratoVolumeSlide, 0x20),
      cell(0, 0, 0, Effect::VibratoVolumeSlide, 0x00)},
     volume,
     {10, 12, 14, 16, 18, 20, 20, 22, 24, 26, 28, 30}},
    {"H02 then H00",
     {cell(noteC4, 1, 0, Effect::GlobalVolumeSlide, 0x02), cell(0, 0, 0, Effect::GlobalVolumeSlide, 0x00)},
     globalVolume,
     {64, 62, 60, 58, 56, 54, 54, 52, 50, 48, 46, 44}},
    {"P03 then P00",
     {cell(noteC4, 1, 0, Effect::PanningSlide, 0x03), cell(0, 0, 0, Effect::PanningSlide, 0x00)},
     panning,
     {128, 125, 122, 119, 116, 113, 113, 110, 107, 104, 101, 98}},
    {"R12 then R00",
     {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x12), cell(0, 0, 0, Effect::MultiRetrigger, 0x00)},
     volume,
     {40, 40, 39, 39, 38, 38, 38, 38, 37, 37, 36, 36}},
    {"T11 then T00 keeps the cycle",
     {cell(noteC4, 1, 0, Effect::Tremor, 0x11), cell(0, 0, 0, Effect::Tremor, 0x00)},
     heardVolume,
     {40, 40, 0, 0, 40, 40, 0, 0, 40, 40, 0, 0}},
    {"EA3 then EA0",
     {cell(noteC4, 1, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeUp, 3)),
      cell(0, 0, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeUp, 0))},
     volume,
     {43, 43, 43, 43, 43, 43, 46, 46, 46, 46, 46, 46}},
    {"EB3 then EB0",
     {cell(noteC4, 1, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeDown, 3)),
      cell(0, 0, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeDown, 0))},
     volume,
     {37, 37, 37, 37, 37, 37, 34, 34, 34, 34, 34, 34}},
    {"EA3 then EB0 share the step",
     {cell(noteC4, 1, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeUp, 3)),
      cell(0, 0, 0, Effect::Extended, extendedParameter(ExtendedEffect::FineVolumeDown, 0))},
     volume,
     {43, 43, 43, 43, 43, 43, 40, 40, 40, 40, 40, 40}},
    {"X13 then X10",
     {cell(noteC4, 1, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Up, 3)),
      cell(0, 0, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Up, 0))},
     period,
     {4605, 4605, 4605, 4605, 4605, 4605, 4602, 4602, 4602, 4602, 4602, 4602}},
    {"X23 then X20",
     {cell(noteC4, 1, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Down, 3)),
      cell(0, 0, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Down, 0))},
     period,
     {4611, 4611, 4611, 4611, 4611, 4611, 4614, 4614, 4614, 4614, 4614, 4614}},
    {"X13 then X20: up and down remember apart",
     {cell(noteC4, 1, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Up, 3)),
      cell(0, 0, 0, Effect::ExtraFinePortamento, extraFineParameter(ExtraFineDirection::Down, 0))},
     period,
     {4605, 4605, 4605, 4605, 4605, 4605, 4605, 4605, 4605, 4605, 4605, 4605}},
};

// Worked example from "101 then 100": the period falls 8 a tick from 4608 to 4568 over ticks 1 to
// 5, stays on tick 0 of row 1, then falls 8 a tick again, so the 00 reused the remembered 02; the
// last case shows X20 finding no down memory and leaving 4605 unchanged.
INSTANTIATE_TEST_SUITE_P(ParameterMemory, RowTrace, testing::ValuesIn(memoryCases), traceCaseName);

// Rx1 applies the action on every tick after the first; volumes start at 40 for the actions
// that lower it and at 10 for those that raise it.
const TraceCase retriggerCases[] = {
    {"R01 no change", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x01)}, volume, {40, 40, 40, 40, 40, 40}},
    {"R01 sends no volume",
     {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x01)},
     volumeChanged,
     {1, 0, 0, 0, 0, 0}},
    {"R11 minus 1", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x11)}, volume, {40, 39, 38, 37, 36, 35}},
    {"R21 minus 2", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x21)}, volume, {40, 38, 36, 34, 32, 30}},
    {"R31 minus 4", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x31)}, volume, {40, 36, 32, 28, 24, 20}},
    {"R41 minus 8", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x41)}, volume, {40, 32, 24, 16, 8, 0}},
    {"R51 minus 16", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x51)}, volume, {40, 24, 8, 0, 0, 0}},
    {"R61 two thirds", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x61)}, volume, {40, 26, 17, 11, 7, 4}},
    {"R71 halved", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x71)}, volume, {40, 20, 10, 5, 2, 1}},
    {"R81 no change", {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x81)}, volume, {40, 40, 40, 40, 40, 40}},
    {"R81 still sends the volume",
     {cell(noteC4, 1, 0, Effect::MultiRetrigger, 0x81)},
     volumeChanged,
     {1, 1, 1, 1, 1, 1}},
    {"R91 plus 1",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0x91)},
     volume,
     {10, 11, 12, 13, 14, 15}},
    {"RA1 plus 2",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xA1)},
     volume,
     {10, 12, 14, 16, 18, 20}},
    {"RB1 plus 4",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xB1)},
     volume,
     {10, 14, 18, 22, 26, 30}},
    {"RC1 plus 8",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xC1)},
     volume,
     {10, 18, 26, 34, 42, 50}},
    {"RD1 plus 16",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xD1)},
     volume,
     {10, 26, 42, 58, 64, 64}},
    {"RE1 three halves",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xE1)},
     volume,
     {10, 15, 22, 33, 49, 64}},
    {"RF1 doubled",
     {cell(noteC4, 1, setVolumeByte(10), Effect::MultiRetrigger, 0xF1)},
     volume,
     {10, 20, 40, 64, 64, 64}},
};

// Worked example: R61 keeps two thirds with the fraction dropped, 40 to 26 (26.67) to 17 to 11 to
// 7 to 4; RE1 gives 10, 15, 22 (22.5), 33, 49 (49.5), then 64 where 73 would pass the ceiling.
INSTANTIATE_TEST_SUITE_P(MultiRetriggerActions, RowTrace, testing::ValuesIn(retriggerCases), traceCaseName);

// Each case sets a volume-column command on row 0 and checks how a later row's volume-column
// command uses or goes on from it.
const TraceCase volumeColumnCases[] = {
    // Sine vibrato: speed 4 and depth 8 give 0, -24, -44, -56, -60 over positions 0 to 16.
    {"A4 sets the speed, B8 the depth, and B8 vibrates on the later ticks",
     {cell(noteC4, 1, volumeColumnByte(VolumeCommand::VibratoSpeed, 4), Effect::Arpeggio, 0),
      cell(0, 0, volumeColumnByte(VolumeCommand::Vibrato, 8), Effect::Arpeggio, 0)},
     periodDelta,
     {0, 0, 0, 0, 0, 0, 0, 0, -24, -44, -56, -60}},
    {"A2 with B8",
     {cell(noteC4, 1, volumeColumnByte(VolumeCommand::VibratoSpeed, 2), Effect::Arpeggio, 0),
      cell(0, 0, volumeColumnByte(VolumeCommand::Vibrato, 8), Effect::Arpeggio, 0)},
     periodDelta,
     {0, 0, 0, 0, 0, 0, 0, 0, -12, -24, -32, -44}},
    // 301 slides toward C-5 (3840) by 4; F2 goes on by 128 a tick and F1 by 64, both from tick 1.
    {"F2 and F1 slide on the later ticks at 16 times x",
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0), cell(noteC4 + 12, 0, 0, Effect::TonePortamento, 0x01),
      cell(0, 0, volumeColumnByte(VolumeCommand::TonePortamento, 2), Effect::Arpeggio, 0),
      cell(0, 0, volumeColumnByte(VolumeCommand::TonePortamento, 1), Effect::Arpeggio, 0)},
     period,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4604, 4600, 4596, 4592, 4588,
      4588, 4460, 4332, 4204, 4076, 3948, 3948, 3884, 3840, 3840, 3840, 3840}},
    // 3xx sets periodDelta to 0 after the volume column's vibrato has run, but the position
    // still moves: row 2 goes on from position 20.
    {"3xx cancels B8's vibrato, which still advances",
     {cell(noteC4, 1, volumeColumnByte(VolumeCommand::VibratoSpeed, 4), Effect::Arpeggio, 0),
      cell(0, 0, volumeColumnByte(VolumeCommand::Vibrato, 8), Effect::TonePortamento, 0x00),
      cell(0, 0, volumeColumnByte(VolumeCommand::Vibrato, 8), Effect::Arpeggio, 0)},
     periodDelta,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -56, -44, -24, 0, 24}},
};

// Worked example from the F2 and F1 case: 301 takes 4608 down 4 a tick to 4588, F2 then takes 128
// a tick to 3948, and F1 takes 64 to 3884 before stopping at the target 3840 instead of passing
// it.
INSTANTIATE_TEST_SUITE_P(VolumeColumn, RowTrace, testing::ValuesIn(volumeColumnCases), traceCaseName);

// Each effect is traced twice, once per half, with the same rows, so the porta or vibrato half and
// the volume half are each checked on their own.
const TraceCase combinedCases[] = {
    // The volume column's F2 sets the porta speed (128 a tick) on a note that needs no slide.
    {"5xy slides the porta",
     {cell(noteC4, 1, volumeColumnByte(VolumeCommand::TonePortamento, 2), Effect::Arpeggio, 0),
      cell(noteC4 + 12, 0, 0, Effect::TonePortamentoVolumeSlide, 0x01)},
     period,
     {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4480, 4352, 4224, 4096, 3968}},
    {"5xy slides the volume",
     {cell(noteC4, 1, volumeColumnByte(VolumeCommand::TonePortamento, 2), Effect::Arpeggio, 0),
      cell(noteC4 + 12, 0, 0, Effect::TonePortamentoVolumeSlide, 0x01)},
     volume,
     {40, 40, 40, 40, 40, 40, 40, 39, 38, 37, 36, 35}},
    // 448 leaves the vibrato at position 20; 6xy vibrates from there at the same speed and depth.
    {"6xy goes on with the vibrato",
     {cell(noteC4, 1, 0, Effect::Vibrato, 0x48), cell(0, 0, 0, Effect::VibratoVolumeSlide, 0x01)},
     periodDelta,
     {0, 0, -24, -44, -56, -60, -56, -56, -44, -24, 0, 24}},
    {"6xy slides the volume",
     {cell(noteC4, 1, 0, Effect::Vibrato, 0x48), cell(0, 0, 0, Effect::VibratoVolumeSlide, 0x01)},
     volume,
     {40, 40, 40, 40, 40, 40, 40, 39, 38, 37, 36, 35}},
};

// In "5xy slides the porta", the period falls 128 a tick (4608 to 3968) from the F2 memory while
// the same ticks lower the volume 1 a tick through the 01 parameter.
INSTANTIATE_TEST_SUITE_P(PortaAndVibratoHalves, RowTrace, testing::ValuesIn(combinedCases), traceCaseName);

// One note of instrument 1 shaped by `shape`, checked tick by tick.
struct InstrumentCase {
    const char* name;
    // Applied to the module's first instrument, the one the cells call instrument 1, before the
    // module is started.
    void (*shape)(xm::Instrument&);
    std::vector<xm::Cell> rows;
    Field field;
    std::vector<std::int32_t> ticks;
};

// Like RowTrace but with an instrument-shaping step, so envelope and auto-vibrato settings can be
// varied per case.
class InstrumentTrace : public Replay, public testing::WithParamInterface<InstrumentCase> {};

TEST_P(InstrumentTrace, TickByTick) {
    const InstrumentCase& c = GetParam();
    xm::Module module = baseModule();
    // The shape must run before start, as the instrument is read when the module is handed over.
    c.shape(module.instruments[0]);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        cellAt(module, 0, row, 0) = c.rows[row];
    }
    start(module);
    expectTicks(run(static_cast<int>(c.ticks.size())), c.field, c.ticks, c.name);
}

// The envelope falls 8 a tick from 32 to 0 at position 4; at the centre each step is 4 panning
// units (128/32), giving 128, 96, 64, 32, 0.
void panningDown(xm::Instrument& instrument) {
    instrument.panningEnvelope.points = {{0, 32}, {4, 0}};
    instrument.panningEnvelope.type = EnvelopeOn;
}

// At panning 64 the room to the edge is 64, so each envelope step moves the voice by 2: envelope
// 24 gives 64 + 2 x (24 - 32) = 48.
void panningDownFromTheLeft(xm::Instrument& instrument) {
    panningDown(instrument);
    instrument.samples[0].panning = 64;
}

// The envelope rises to 64 at its sustain point (position 2), putting the voice at 128 + 4 x 32 =
// 256; after the key-off on row 1 it goes on from there, 32 at position 3 (panning 128) and 0 at
// position 4.
void panningSustained(xm::Instrument& instrument) {
    instrument.panningEnvelope.points = {{0, 32}, {2, 64}, {4, 0}};
    instrument.panningEnvelope.sustain = 1;
    instrument.panningEnvelope.type = EnvelopeOn | EnvelopeSustain;
}

// Square wave, depth 8, a quarter turn a tick: +8, +8, -8, -8 added to periodDelta.
void squareAutoVibrato(xm::Instrument& instrument) {
    // Type 1 picks the square wave, the wave behind the +8, +8, -8, -8 pattern.
    instrument.vibratoType = 1;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 64;
}

// Sine wave, depth 16, an eighth of a turn a tick, reaching full depth over 2 ticks.
void sweptSineAutoVibrato(xm::Instrument& instrument) {
    instrument.vibratoType = 0;
    instrument.vibratoDepth = 16;
    instrument.vibratoRate = 32;
    // The sweep of 2 makes the first two ticks scale the wave by 0/2 and 1/2; the shift rounds
    // downward, so -45 x 16 = -720 shifted by 6 gives -12, not -11.
    instrument.vibratoSweep = 2;
}

// Worked example for the arpeggio case: 0 + 8 = 8, 192 + 8 = 200, 448 - 8 = 440, 0 - 8 = -8, then
// 200 and 448 + 8 = 456 as the square wave repeats; the voiceFrequency case shows those same sums
// reaching the voice.
const InstrumentCase instrumentCases[] = {
    // The voice's panning is panning + (128 - |panning - 128|) / 32 x (envelope - 32).
    {"panning envelope from 32 to 0 at the centre",
     panningDown,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0)},
     voicePanning,
     {128, 96, 64, 32, 0, 0}},
    {"panning envelope from 32 to 0 at panning 64",
     panningDownFromTheLeft,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0)},
     voicePanning,
     {64, 48, 32, 16, 0, 0}},
    {"panning envelope holds at its sustain point until the key-off row",
     panningSustained,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0), cell(keyOff, 0, 0, Effect::Arpeggio, 0)},
     voicePanning,
     {128, 192, 256, 256, 256, 256, 256, 128, 0, 0, 0, 0}},
    // Arpeggio 037 assigns 0, 192, 448 to periodDelta; the auto-vibrato comes after it and adds.
    {"auto-vibrato is added after the effect",
     squareAutoVibrato,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0x37)},
     periodDelta,
     {8, 200, 440, -8, 200, 456}},
    {"auto-vibrato reaches the voice",
     squareAutoVibrato,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0x37)},
     voiceFrequency,
     {8423, 10017, 12440, 8302, 10017, 12621}},
    // Waves 0, 45, 63, 45, 0, -45 times 16, scaled by the sweep 0/2, 1/2, then whole, shifted by 6.
    {"swept sine auto-vibrato",
     sweptSineAutoVibrato,
     {cell(noteC4, 1, 0, Effect::Arpeggio, 0)},
     periodDelta,
     {0, 5, 15, 11, 0, -12}},
};

// Names cases the same way traceCaseName does for RowTrace, written inline because the parameter
// type here is InstrumentCase.
INSTANTIATE_TEST_SUITE_P(EnvelopesAndAutoVibrato, InstrumentTrace, testing::ValuesIn(instrumentCases),
                         [](const testing::TestParamInfo<InstrumentCase>& info) {
                             return caseName(info.param.name);
                         });

} // namespace
