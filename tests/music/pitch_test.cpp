// Tests of periods, both frequency tables, tone portamento, vibrato, auto-vibrato and tremor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "music/module/module.h"
#include "music/player/channel.h"
#include "music/player/pitch.h"
#include "platform/exact_math.h"

namespace {

// The cases pin both ends of the period table and the finetune interpolation. Note 0 is 48
// semitones (four octaves) below note 48, so its period is 1712 × 16 = 27392. Finetune +64 moves
// half of the 97 between 1712 and 1615; −48.5 truncates to −48, giving 1664.
TEST(AmigaPeriod, TableEndsAndFinetune) {
    struct Case {
        std::int32_t note;
        std::int32_t finetune;
        std::int32_t period;
    };
    // P(47) = 1813, P(48) = 1712, P(49) = 1615: finetune -128 reaches the semitone below exactly,
    // +64 goes half way (truncated) to the semitone above.
    const Case cases[] = {
        {48, 0, 1712}, {0, 0, 27392}, {47, 0, 1813}, {49, 0, 1615}, {48, -128, 1813}, {48, 64, 1664},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amigaPeriod(c.note, c.finetune), c.period)
            << "note " << c.note << " finetune " << c.finetune;
    }
}

// A default sample maps note 49 to realNote 48. The linear period is then 7680 − 64 × 48 = 4608,
// which sounds at 8363 Hz. The Amiga period 1712 gives 14317056 / 1712 = 8362.77, truncated to
// 8362.
TEST(NotePeriod, Note49InBothTables) {
    Sample sample;
    Channel channel;
    std::int32_t hertz = 0;

    setNotePeriod(channel, 49, sample, sample.finetune, true);
    EXPECT_EQ(channel.realNote, 48);
    EXPECT_EQ(channel.notePeriod, 4608);
    ASSERT_TRUE(periodFrequency(channel.notePeriod, 0, true, hertz));
    EXPECT_EQ(hertz, 8363);

    setNotePeriod(channel, 49, sample, sample.finetune, false);
    EXPECT_EQ(channel.notePeriod, 1712);
    ASSERT_TRUE(periodFrequency(channel.notePeriod, 0, false, hertz));
    EXPECT_EQ(hertz, 8362);
}

// A relativeNote of −12 moves realNote from 48 to 36. The finetune passed as the fourth argument
// (−37), not the sample's own finetune, is halved and subtracted from the period.
TEST(NotePeriod, RelativeNoteAndFinetuneMoveTheLinearPeriod) {
    Sample sample;
    sample.relativeNote = -12;
    Channel channel;
    setNotePeriod(channel, 49, sample, -37, true);
    EXPECT_EQ(channel.realNote, 36);
    // -37 / 2 truncates toward zero to -18.
    EXPECT_EQ(channel.notePeriod, 7680 - 64 * 36 + 18);
}

// A period plus delta of 0 makes periodFrequency return false and leave hertz untouched. Any other
// sum yields a frequency, even a negative one.
TEST(PeriodFrequency, EdgesSendNothingOrSaturate) {
    std::int32_t hertz = -1;
    EXPECT_FALSE(periodFrequency(100, -100, true, hertz));
    EXPECT_FALSE(periodFrequency(100, -100, false, hertz));
    EXPECT_EQ(hertz, -1);
    // A negative Amiga period divides to a negative frequency; the voice clamps it.
    ASSERT_TRUE(periodFrequency(10, -30, false, hertz));
    EXPECT_EQ(hertz, -715852);
    ASSERT_TRUE(periodFrequency(-1, 0, false, hertz));
    EXPECT_EQ(hertz, -14317056);
    // A period far below any note gives more than 32 bits of frequency: saturated, not wrapped.
    ASSERT_TRUE(periodFrequency(-periodLimit, 0, true, hertz));
    EXPECT_EQ(hertz, INT32_MAX);
    ASSERT_TRUE(periodFrequency(periodLimit, 0, true, hertz));
    EXPECT_EQ(hertz, 0);
    // The linear table adds the delta to the pitch: +64 is a semitone up.
    ASSERT_TRUE(periodFrequency(4608, 768, true, hertz));
    EXPECT_EQ(hertz, 16726);
    // Amiga: the delta is added to the period.
    ASSERT_TRUE(periodFrequency(1712, 1712, false, hertz));
    EXPECT_EQ(hertz, 14317056 / 3424);
}

// The linear table's frequencies are kept per thread once worked out: whatever order periods come
// in, and however many share a slot, each gives what the formula gives.
TEST(PeriodFrequency, LinearFrequenciesAreTheFormulasInAnyOrder) {
    std::vector<std::int32_t> deltas;
    for (std::int32_t delta = -3000; delta <= 3000; delta += 4)
        deltas.push_back(delta); // vibrato-sized steps around C-4: more than the slots
    deltas.push_back(-periodLimit);
    deltas.push_back(periodLimit);
    // The reference formula is 8363 × 2 raised to (4608 − period + delta) times the constant,
    // which is close to 1/768, so each 768 of delta doubles the frequency, as the octave case
    // above expects. Results at or above 2147483647 clamp to INT32_MAX, like periodFrequency.
    const auto formula = [](std::int32_t period, std::int32_t delta) {
        const double frequency =
            8363.0 * platform::exactExp2(static_cast<double>(4608 - std::int64_t{period} + delta) *
                                         0.0013020833721384406);
        return frequency < 2147483647.0 ? static_cast<std::int32_t>(frequency) : INT32_MAX;
    };
    // A fixed seed makes the shuffled orders the same on every run, so a failure can be
    // reproduced.
    std::mt19937 shuffle(7);
    // The first pass walks the deltas in ascending order and the later passes in shuffled orders.
    // Cached slots are therefore hit, evicted and refilled in different sequences, and every
    // lookup must still match the formula.
    for (int pass = 0; pass < 3; ++pass) {
        for (const std::int32_t delta : deltas) {
            std::int32_t hertz = 0;
            ASSERT_TRUE(periodFrequency(4608, delta, true, hertz));
            ASSERT_EQ(hertz, formula(4608, delta)) << "delta " << delta << ", pass " << pass;
        }
        std::shuffle(deltas.begin(), deltas.end(), shuffle);
    }
}

// slidePeriod clamps its result into [−periodLimit, periodLimit]. A slide that stays inside, such
// as 500 − 60 = 440, is left as it is.
TEST(SlidePeriod, StaysWithinTheLimit) {
    EXPECT_EQ(slidePeriod(periodLimit - 10, 1020), periodLimit);
    EXPECT_EQ(slidePeriod(-periodLimit + 3, -60), -periodLimit);
    EXPECT_EQ(slidePeriod(500, -60), 440);
}

// Each step moves the period by 4 × portaSpeed toward the target and stops exactly on it. At speed
// 1, 990 goes 994, 998, then 1000 rather than 1002. At speed 8 the 32 overshoots 990 and lands on
// it. Every call sets FrequencyChanged, even when the period is already on the target.
TEST(TonePortamento, LandsOnTheTargetFromBothSides) {
    struct Case {
        std::int32_t period;
        std::int32_t target;
        std::uint8_t speed;
        std::vector<std::int32_t> periods;
    };
    const Case cases[] = {
        {1000, 990, 8, {990, 990}},
        {990, 1000, 1, {994, 998, 1000, 1000}},
        {1000, 1000, 5, {1000}},
    };
    for (const Case& c : cases) {
        Channel channel;
        channel.period = c.period;
        channel.portaTarget = c.target;
        channel.portaSpeed = c.speed;
        for (std::size_t i = 0; i < c.periods.size(); ++i) {
            // Flags are cleared before each call, so the check sees only what this call set.
            channel.updateFlags = 0;
            tonePortamento(channel);
            EXPECT_EQ(channel.period, c.periods[i]) << "from " << c.period << " step " << i;
            EXPECT_EQ(channel.updateFlags, FrequencyChanged);
        }
    }
}

// Sine vibrato uses the absolute position into a 32-entry half wave, so −p and +p give the same
// magnitude.
TEST(Vibrato, SineMagnitudes) {
    const std::array<std::int32_t, 32> sine = {0,   25,  49,  74,  97,  120, 142, 162, 181, 197, 212,
                                               225, 236, 244, 251, 254, 255, 254, 251, 244, 236, 225,
                                               212, 197, 181, 162, 142, 120, 97,  74,  49,  25};
    for (std::int32_t p = 0; p < 32; ++p) {
        EXPECT_EQ(vibratoMagnitude(0, static_cast<std::int8_t>(p)), sine[static_cast<std::size_t>(p)]) << p;
        if (p > 0) {
            EXPECT_EQ(vibratoMagnitude(0, static_cast<std::int8_t>(-p)), sine[static_cast<std::size_t>(p)])
                << -p;
        }
    }
    // −32 has no positive twin in the range −32..31, and its magnitude is expected to be 0.
    EXPECT_EQ(vibratoMagnitude(0, -32), 0);
}

// In these cases the ramp (wave 1) gives 8p for p ≥ 0 and 8|p| − 1 for negative p: −1 gives 7, −16
// gives 127, −32 gives 255. Waves 2 and 3 give a flat 255. Wave 5 acts as wave 1 because only the
// low two bits select the wave.
TEST(Vibrato, RampAndSquareMagnitudes) {
    struct Case {
        std::uint8_t waveControl;
        std::int8_t position;
        std::int32_t magnitude;
    };
    const Case cases[] = {
        {1, 0, 0},     {1, 1, 8},   {1, 31, 248},  {1, -1, 7}, {1, -32, 255},
        {1, -16, 127}, {2, 0, 255}, {3, -20, 255}, {5, 4, 32}, // bits above the low two leave the wave alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vibratoMagnitude(c.waveControl, c.position), c.magnitude)
            << "wave " << int(c.waveControl) << " position " << int(c.position);
    }
}

// 15 × 255 = 3825, and 3825 >> 5 = 119. Masking with ~3 gives 116. Non-negative positions give a
// negative period delta, and negative positions a positive one.
TEST(Vibrato, DepthFifteenSquareGivesPlusMinus116) {
    Channel channel;
    channel.waveControl = 2;
    channel.vibratoDepth = 15;
    for (std::int8_t position : {std::int8_t{0}, std::int8_t{31}, std::int8_t{-1}, std::int8_t{-32}}) {
        channel.vibratoPosition = position;
        channel.updateFlags = 0;
        vibrato(channel);
        EXPECT_EQ(channel.periodDelta, position >= 0 ? -116 : 116) << int(position);
        EXPECT_EQ(channel.updateFlags, FrequencyChanged);
        EXPECT_EQ(channel.vibratoPosition, position) << "vibrato itself does not move the position";
    }
}

// 8 × 255 >> 5 = 63, masked to 60, and it replaces the earlier delta of 1000 rather than adding to
// it. At position −5 the magnitude is 120: 960 >> 5 = 30, masked to 28, and positive.
TEST(Vibrato, SineDepthAndAssignment) {
    Channel channel;
    channel.vibratoDepth = 8;
    channel.vibratoPosition = 16; // magnitude 255
    channel.periodDelta = 1000;
    vibrato(channel);
    EXPECT_EQ(channel.periodDelta, -((8 * 255 >> 5) & ~3)); // -60, replacing the old delta
    channel.vibratoPosition = -5;                           // magnitude 120
    vibrato(channel);
    EXPECT_EQ(channel.periodDelta, (8 * 120 >> 5) & ~3);
}

// Each advance adds vibratoSpeed and wraps modulo 64 into −32..31. 30 + 15 = 45 becomes 45 − 64 =
// −19.
TEST(Vibrato, AdvanceWrapsIntoMinus32To31) {
    Channel channel;
    channel.vibratoSpeed = 15;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 6; ++i) {
        advanceVibrato(channel);
        seen.push_back(channel.vibratoPosition);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{15, 30, -19, -4, 11, 26}));
}

// Positions 0..255 span one auto-vibrato cycle. Type 1 is +64 for the first half and −64 for the
// second. Type 4 is not one of the shaped waves here and gives 0.
TEST(AutoVibrato, Waves) {
    struct Case {
        std::uint8_t type;
        std::int32_t position;
        std::int32_t wave;
    };
    const Case cases[] = {
        {0, 0, 0},     {0, 64, 63},   {0, 192, -63}, {0, 128, 0},   {1, 0, 64},   {1, 127, 64},
        {1, 128, -64}, {1, 255, -64}, {2, 0, 0},     {2, 127, -64}, {2, 128, 64}, {2, 255, 0},
        {3, 0, 0},     {3, 127, 63},  {3, 128, 64},  {3, 129, -64}, {3, 255, -1}, {4, 64, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(autoVibratoWave(c.type, c.position), c.wave)
            << "type " << int(c.type) << " p " << c.position;
    }
}

TEST(AutoVibrato, SweepRampsTheDepthIn) {
    Instrument instrument;
    instrument.vibratoType = 1; // square: +64 in the first half
    instrument.vibratoDepth = 16;
    // With sweep 4 the depth reaches full strength after four calls. The channel's sweep counter
    // stops at 4, as checked after the loop.
    instrument.vibratoSweep = 4;
    instrument.vibratoRate = 40;
    Channel channel;
    std::vector<std::int32_t> deltas;
    std::vector<std::int32_t> positions;
    for (int i = 0; i < 6; ++i) {
        // The delta is reset before each call, so each recorded value comes from this call alone.
        channel.periodDelta = 0;
        channel.updateFlags = 0;
        autoVibrato(channel, instrument);
        EXPECT_EQ(channel.updateFlags, FrequencyChanged);
        deltas.push_back(channel.periodDelta);
        positions.push_back(channel.autoVibratoPosition);
    }
    // v = 64 x 16 = 1024, scaled by sweep/4 then >> 6: 0, 4, 8, 12, 16; position 160 is negative.
    EXPECT_EQ(deltas, (std::vector<std::int32_t>{0, 4, 8, 12, -16, -16}));
    EXPECT_EQ(positions, (std::vector<std::int32_t>{40, 80, 120, 160, 200, 240}));
    EXPECT_EQ(channel.autoVibratoSweep, 4);
}

// 200 + 255 = 455 wraps modulo 256 to 199. A depth of 0 leaves periodDelta at 7, yet the frequency
// is still flagged as changed.
TEST(AutoVibrato, PositionWrapsAndDepthZeroStillFlags) {
    Instrument instrument;
    instrument.vibratoRate = 255;
    Channel channel;
    channel.autoVibratoPosition = 200;
    channel.periodDelta = 7;
    autoVibrato(channel, instrument);
    EXPECT_EQ(channel.autoVibratoPosition, 199);
    EXPECT_EQ(channel.periodDelta, 7);
    EXPECT_EQ(channel.updateFlags, FrequencyChanged);
}

// With tremorOn = tremorOff = 2 the heard volume repeats every four ticks: two at 40, then two at
// 0.
TEST(Tremor, TwoOnTwoOff) {
    Channel channel;
    channel.volume = 40;
    channel.tremorOn = 2;
    channel.tremorOff = 2;
    std::vector<std::int32_t> heard;
    for (int i = 0; i < 9; ++i) {
        // volumeDelta is cleared each tick, so the heard sum reflects only this call's tremor.
        channel.volumeDelta = 0;
        tremor(channel);
        heard.push_back(channel.volume + channel.volumeDelta);
    }
    EXPECT_EQ(heard, (std::vector<std::int32_t>{40, 40, 0, 0, 40, 40, 0, 0, 40}));
}

} // namespace
