// Tests of the channel operations: instrument start, envelopes, Lxx, key-off, fade-out, voice updates.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "music/module/module.h"
#include "music/player/channel.h"
#include "music/player/player.h"
#include "music/player/voice.h"

namespace {

// Test-side bundle of an envelope's points with the type, sustain index and loop indices that
// stepEnvelope takes as separate arguments; the three indices default to point 0, and tests set
// them after building.
struct Envelope {
    std::vector<EnvelopePoint> points;
    std::uint8_t type = EnvelopeOn;
    std::uint8_t sustain = 0;
    std::uint8_t loopStart = 0;
    std::uint8_t loopEnd = 0;
};

// Builds an Envelope from a point list and type flags, leaving sustain and loop at point 0.
Envelope envelope(std::initializer_list<EnvelopePoint> points, std::uint8_t type = EnvelopeOn) {
    Envelope e;
    e.points = points;
    e.type = type;
    return e;
}

// Steps the volume envelope `ticks` times as the engine does (only while not done) and returns
// its output after each step.
std::vector<std::int32_t> run(Channel& channel, const Envelope& e, int ticks) {
    std::vector<std::int32_t> outputs;
    for (int i = 0; i < ticks; ++i) {
        EnvelopeState& state = channel.volumeEnvelopeState;
        if (!state.done) {
            // The point count is passed as a signed 32-bit value taken from the vector size. The
            // last argument is the flag the step raises in the channel's updateFlags, as the
            // panning test below checks.
            stepEnvelope(channel, state, e.points.data(), static_cast<std::int32_t>(e.points.size()), e.type,
                         e.sustain, e.loopStart, e.loopEnd, VolumeChanged);
        }
        // The output is recorded on every tick, whether or not a step ran, so a finished envelope
        // shows its last value repeated.
        outputs.push_back(state.output);
    }
    return outputs;
}

// triggerInstrument on emptySample gives a fresh note, as the TriggerInstrument test checks:
// volume envelope output 64, tick 0, not done.
Channel startedChannel() {
    Channel channel;
    triggerInstrument(channel, emptySample);
    return channel;
}

TEST(Envelope, StraightLineDownReachesZeroAtTickTen) {
    Channel channel = startedChannel();
    const Envelope e = envelope({{0, 64}, {10, 0}});
    EXPECT_EQ(run(channel, e, 13),
              (std::vector<std::int32_t>{64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0}));
    EXPECT_EQ(channel.volumeEnvelopeState.done, 1);
    EXPECT_EQ(channel.volumeEnvelopeState.tick, 10) << "the last point does not advance the tick";
}

// Segment 0 falls 32 over 4 ticks, which is 8 per tick. The envelope then holds at sustain point 1
// (tick 4, value 32) for as long as keyOff is 0.
TEST(Envelope, SustainHoldsUntilKeyOffAndMovesOnInTheKeyOffTick) {
    Channel channel = startedChannel();
    Envelope e = envelope({{0, 64}, {4, 32}, {8, 0}}, EnvelopeOn | EnvelopeSustain);
    e.sustain = 1;
    EXPECT_EQ(run(channel, e, 8), (std::vector<std::int32_t>{64, 56, 48, 40, 32, 32, 32, 32}));
    EXPECT_EQ(channel.volumeEnvelopeState.tick, 4);
    // keyOff is set directly on the channel, so the next run continues from the held state rather
    // than from a new note.
    channel.keyOff = 1;
    // The key-off tick starts the segment after the sustain point at once.
    EXPECT_EQ(run(channel, e, 6), (std::vector<std::int32_t>{32, 24, 16, 8, 0, 0}));
    EXPECT_EQ(channel.volumeEnvelopeState.done, 1);
}

// Values rise 10 per tick from point 0. Each arrival at point 3 puts the tick and value back to
// point 1's (tick 2, value 20), so 20, 30, 40, 50 repeats. Point 4 is never reached, and done
// stays 0.
TEST(Envelope, LoopFromPointOneToThree) {
    Channel channel = startedChannel();
    Envelope e = envelope({{0, 0}, {2, 20}, {4, 40}, {6, 60}, {8, 0}}, EnvelopeOn | EnvelopeLoop);
    e.loopStart = 1;
    e.loopEnd = 3;
    // On arriving at point 3 (tick 6) the envelope is back at point 1's tick and value.
    EXPECT_EQ(run(channel, e, 14),
              (std::vector<std::int32_t>{0, 10, 20, 30, 40, 50, 20, 30, 40, 50, 20, 30, 40, 50}));
    EXPECT_EQ(channel.volumeEnvelopeState.done, 0);
}

// Before key-off the sustain at point 1 holds 32. After key-off the loop runs from point 1 (32) to
// point 2 (16, two ticks later): the output is 32, then 24, and arriving at point 2 jumps it back
// to 32.
TEST(Envelope, SustainInsideLoopHoldsThenLoopsAfterKeyOff) {
    Channel channel = startedChannel();
    Envelope e = envelope({{0, 64}, {2, 32}, {4, 16}, {6, 0}}, EnvelopeOn | EnvelopeSustain | EnvelopeLoop);
    e.sustain = 1;
    e.loopStart = 1;
    e.loopEnd = 2;
    EXPECT_EQ(run(channel, e, 4), (std::vector<std::int32_t>{64, 48, 32, 32}));
    channel.keyOff = 1;
    EXPECT_EQ(run(channel, e, 6), (std::vector<std::int32_t>{32, 24, 32, 24, 32, 24}));
}

// The first point's 65535 comes out as 64. The second step lies halfway from tick 0 to tick 2, so
// it gives 32, halfway between the bounded 64 and 0.
TEST(Envelope, PanningFlagAndValuesAboveRangeAreBounded) {
    Channel channel = startedChannel();
    const std::vector<EnvelopePoint> points = {{0, 65535}, {2, 0}};
    EnvelopeState& state = channel.panningEnvelopeState;
    // Cleared first so the check sees only the flag that stepEnvelope raises.
    channel.updateFlags = 0;
    stepEnvelope(channel, state, points.data(), 2, EnvelopeOn, 0, 0, 0, PanningChanged);
    EXPECT_EQ(channel.updateFlags, PanningChanged);
    EXPECT_EQ(state.output, 64);
    stepEnvelope(channel, state, points.data(), 2, EnvelopeOn, 0, 0, 0, PanningChanged);
    EXPECT_EQ(state.output, 32);
}

TEST(Envelope, BackwardTicksAndBadLoopPointsStayInRange) {
    // Point ticks that run backwards never arrive; the value stays within 0 to 64 however long it runs.
    Channel channel = startedChannel();
    // Point 2's tick (3) lies before point 1's tick (5).
    Envelope e = envelope({{0, 0}, {5, 64}, {3, 0}}, EnvelopeOn | EnvelopeLoop);
    e.loopStart = 200; // beyond the points: the loop is ignored
    e.loopEnd = 1;
    const std::vector<std::int32_t> outputs = run(channel, e, 400);
    for (std::int32_t output : outputs) {
        ASSERT_GE(output, 0);
        ASSERT_LE(output, 64);
    }
    // More points than the record holds are bounded to 12.
    Channel many = startedChannel();
    std::vector<EnvelopePoint> points(maxEnvelopePoints);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<std::uint16_t>(i), 10};
    // Stops stepping once done, as run does. With point ticks 0, 1, 2, … each step passes one
    // point, so the last point is reached within the 20 steps.
    for (int i = 0; i < 20 && !many.volumeEnvelopeState.done; ++i) {
        stepEnvelope(many, many.volumeEnvelopeState, points.data(), 200, EnvelopeOn, 0, 0, 0, VolumeChanged);
    }
    EXPECT_EQ(many.volumeEnvelopeState.done, 1);
    // The point index ends on the last point the record holds, even though the call passed 200 as
    // the count.
    EXPECT_EQ(many.volumeEnvelopeState.pointIndex, maxEnvelopePoints - 1);
}

TEST(EnvelopePosition, SetsTheTickInsideASegment) {
    Instrument instrument;
    instrument.volumeEnvelope[0] = {0, 64};
    instrument.volumeEnvelope[1] = {10, 0};
    instrument.volumePointCount = 2;
    instrument.volumeType = EnvelopeOn;
    // The same two points as the instrument, in the form that run needs.
    Envelope e = envelope({{0, 64}, {10, 0}});

    Channel channel = startedChannel();
    // Tick 5 lies in the segment that ends at point 1, so pointIndex is 1 and the value is 64 − 5
    // × 6.4 = 32.
    setVolumeEnvelopePosition(channel, instrument, 5);
    EXPECT_EQ(channel.volumeEnvelopeState.output, 32);
    EXPECT_EQ(channel.volumeEnvelopeState.tick, 5);
    EXPECT_EQ(channel.volumeEnvelopeState.pointIndex, 1);
    // The tick is set to xx, so the next step adds one more step at tick 5 and the point is reached at 10.
    EXPECT_EQ(run(channel, e, 6), (std::vector<std::int32_t>{25, 19, 12, 6, 0, 0}));

    // A position past the last point's tick (10) gives the last point's value and marks the
    // envelope done.
    Channel beyond = startedChannel();
    setVolumeEnvelopePosition(beyond, instrument, 20);
    EXPECT_EQ(beyond.volumeEnvelopeState.output, 0);
    EXPECT_EQ(beyond.volumeEnvelopeState.done, 1);

    // Position 0 gives the first point's value, with the envelope still running.
    Channel atStart = startedChannel();
    setVolumeEnvelopePosition(atStart, instrument, 0);
    EXPECT_EQ(atStart.volumeEnvelopeState.output, 64);
    EXPECT_EQ(atStart.volumeEnvelopeState.done, 0);
}

// Point i sits at tick 10 × i with value i. Position 255 lies past the last point's tick, so the
// output is the last point's value, maxEnvelopePoints − 1, and the envelope is done.
TEST(EnvelopePosition, FullTableDoesNotReadPastThePoints) {
    Instrument instrument;
    for (std::size_t i = 0; i < maxEnvelopePoints; ++i) {
        instrument.volumeEnvelope[i] = {static_cast<std::uint16_t>(10 * i), static_cast<std::uint16_t>(i)};
    }
    instrument.volumePointCount = maxEnvelopePoints;
    instrument.volumeType = EnvelopeOn;
    Channel channel = startedChannel();
    setVolumeEnvelopePosition(channel, instrument, 255);
    EXPECT_EQ(channel.volumeEnvelopeState.output, 11);
    EXPECT_EQ(channel.volumeEnvelopeState.done, 1);
}

TEST(TriggerInstrument, ResetsTheNoteState) {
    Sample sample;
    sample.volume = 40;
    sample.panning = 200;
    Channel channel;
    channel.keyOff = 1;
    channel.fadeoutVolume = 10;
    // Fills both envelope states with values that the trigger must overwrite, so the tick, output
    // and done resets can be seen.
    channel.volumeEnvelopeState = {7, 3, 99, 5, 2, 1};
    channel.panningEnvelopeState = {7, 3, 99, 5, 2, 1};
    channel.autoVibratoPosition = 9;
    channel.autoVibratoSweep = 9;
    channel.tremorCount = 3;
    channel.vibratoPosition = 12;
    triggerInstrument(channel, sample);
    EXPECT_EQ(channel.volume, 40);
    EXPECT_EQ(channel.panning, 200);
    EXPECT_EQ(channel.keyOff, 0);
    EXPECT_EQ(channel.fadeoutVolume, fadeoutFull);
    EXPECT_EQ(channel.volumeEnvelopeState.output, 64);
    EXPECT_EQ(channel.panningEnvelopeState.output, 32);
    EXPECT_EQ(channel.volumeEnvelopeState.value, 99) << "the value waits for the first point";
    EXPECT_EQ(channel.volumeEnvelopeState.tick, 0);
    EXPECT_EQ(channel.panningEnvelopeState.done, 0);
    EXPECT_EQ(channel.autoVibratoPosition, 0);
    EXPECT_EQ(channel.autoVibratoSweep, 0);
    EXPECT_EQ(channel.tremorCount, 0);
    EXPECT_EQ(channel.vibratoPosition, 0);
    // Both flags are raised so that the next voice update applies the new volume and panning.
    EXPECT_EQ(channel.updateFlags, VolumeChanged | PanningChanged);

    // A waveform of 4 or more keeps the vibrato going across notes.
    channel.waveControl = 4;
    channel.vibratoPosition = 12;
    triggerInstrument(channel, sample);
    EXPECT_EQ(channel.vibratoPosition, 12);
}

// Each fadeoutStep call takes instrument.fadeout off the fade-out level: 65536 − 20000 = 45536,
// then 25536 and 5536. The level then stops at 0 instead of going negative, and every call still
// raises VolumeChanged.
TEST(KeyOff, CutAndFadeOut) {
    Instrument instrument;
    instrument.fadeout = 20000;
    Channel channel = startedChannel();
    keyOffCut(channel);
    EXPECT_EQ(channel.volumeEnvelopeState.output, 0);
    std::vector<std::int32_t> fade;
    for (int i = 0; i < 5; ++i) {
        // Cleared every round so that each call's own flag is checked.
        channel.updateFlags = 0;
        fadeoutStep(channel, instrument);
        EXPECT_EQ(channel.updateFlags, VolumeChanged);
        fade.push_back(channel.fadeoutVolume);
    }
    EXPECT_EQ(fade, (std::vector<std::int32_t>{45536, 25536, 5536, 0, 0}));
}

// updateVoice without a Trigger touches only the bound voice record, so a lone Voice serves.
struct VoiceCase {
    // One row holds the channel's volume, volume delta, envelope output and fade-out, the play's
    // global volume, and the expected voice volume.
    std::int32_t volume;
    std::int32_t volumeDelta;
    std::int32_t envelope;
    std::int32_t fadeout;
    std::int32_t globalVolume;
    std::int32_t voiceVolume;
};

// A play of an empty module with one voice, for a channel's voice updates.
struct OneVoice {
    Module module;
    PlayState play;
    // play.module points into this same object, so a OneVoice must stay where it was built; a copy
    // would still point at the original's module.
    OneVoice() {
        play.module = &module;
        play.voices = makeVoicePool(1, 32000);
    }
    Voice& voice() { return play.voices.voices[0]; }
};

// The rows scale with each factor. Full volume 64 with full envelope, fade-out and global volume
// gives 127, and volume 32 gives 63. A delta that cancels the volume gives 0, and so does global
// volume 0. Volumes 80 and 255 give 159 and 508, so volumes above 64 are not held down.
TEST(UpdateVoice, VolumeProduct) {
    const VoiceCase cases[] = {
        {64, 0, 64, 65536, 64, 127}, {32, 0, 64, 65536, 64, 63},  {64, -64, 64, 65536, 64, 0},
        {64, 0, 32, 32768, 64, 31},  {80, 0, 64, 65536, 64, 159}, {255, 0, 64, 65536, 64, 508},
        {64, 0, 64, 65536, 0, 0},
    };
    for (const VoiceCase& c : cases) {
        OneVoice song;
        song.play.globalVolume = c.globalVolume;
        Voice& voice = song.voice();
        Channel channel;
        channel.volume = c.volume;
        channel.volumeDelta = c.volumeDelta;
        channel.volumeEnvelopeState.output = c.envelope;
        channel.fadeoutVolume = c.fadeout;
        // Only VolumeChanged is raised, so the update touches the voice's volume alone.
        channel.updateFlags = VolumeChanged;
        updateVoice(channel, emptySample, song.play);
        EXPECT_EQ(voice.volume, c.voiceVolume) << "volume " << c.volume << " envelope " << c.envelope;
    }
}

// An envelope output of 32 leaves the channel panning as it is, even outside 0–255 (−50, 300). At
// panning 128, outputs 64 and 0 move it to 256 and 0. Panning 200 at output 40 gives 208, and
// panning 100 at output 20 gives 64.
TEST(UpdateVoice, PanningWithEnvelope) {
    struct Case {
        std::int32_t panning;
        std::int32_t envelope;
        std::int32_t voicePanning;
    };
    const Case cases[] = {
        {128, 32, 128}, {128, 64, 256}, {128, 0, 0},    {0, 64, 0},     {255, 0, 255},
        {200, 40, 208}, {100, 20, 64},  {-50, 32, -50}, {300, 32, 300},
    };
    for (const Case& c : cases) {
        OneVoice song;
        Voice& voice = song.voice();
        Channel channel;
        channel.panning = c.panning;
        channel.panningEnvelopeState.output = c.envelope;
        channel.updateFlags = PanningChanged;
        updateVoice(channel, emptySample, song.play);
        EXPECT_EQ(voice.panning, c.voicePanning) << "panning " << c.panning << " envelope " << c.envelope;
    }
}

// Here period plus periodDelta is 0, so the voice's frequency stays 1234 while FrequencyChanged is
// still cleared.
TEST(UpdateVoice, FrequencyOnlyWhenThePeriodHasOne) {
    OneVoice song;
    song.module.songFlags = linearFrequencyFlag;
    Voice& voice = song.voice();
    voice.frequency = 1234;
    Channel channel;
    channel.period = 100;
    channel.periodDelta = -100;
    channel.updateFlags = FrequencyChanged;
    updateVoice(channel, emptySample, song.play);
    EXPECT_EQ(voice.frequency, 1234);
    EXPECT_EQ(channel.updateFlags & FrequencyChanged, 0);

    // With the linear flag, period 4608 gives 8363 Hz; without it, period 1712 below gives 8362
    // Hz.
    channel.period = 4608;
    channel.periodDelta = 0;
    channel.updateFlags = FrequencyChanged;
    updateVoice(channel, emptySample, song.play);
    EXPECT_EQ(voice.frequency, 8363);

    song.module.songFlags = 0;
    channel.period = 1712;
    channel.updateFlags = FrequencyChanged;
    updateVoice(channel, emptySample, song.play);
    EXPECT_EQ(voice.frequency, 8362);

    // Below 0 the Amiga division still gives a frequency: negative, stored as it is.
    channel.period = 10;
    channel.periodDelta = -30;
    channel.updateFlags = FrequencyChanged;
    updateVoice(channel, emptySample, song.play);
    EXPECT_EQ(voice.frequency, -715852);
}

} // namespace
