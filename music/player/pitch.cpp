// Pitch and modulation of a channel: note periods, both frequency tables, portamento, vibrato,
// auto-vibrato and tremor.
#include "music/player/pitch.h"

#include <algorithm>
#include <cstdlib>

#include "music/module/module.h"
#include "music/player/channel.h"
#include "music/player/pitch_tables.h"
#include "platform/exact_math.h"

namespace {

// Notes reach the period table as realNote (8 bits) plus at most 15 arpeggio semitones; the
// bound keeps every caller inside the table, the note above included.
constexpr std::int32_t highestAmigaNote = 255 + 16;
static_assert(highestAmigaNote + 1 < amigaPeriodCount);

// The linear table: 64 period units a semitone down from the period of note 0.
constexpr std::int32_t linearNoteZeroPeriod = 7680;
constexpr std::int32_t linearUnitsPerSemitone = 64;
// Period 4608 (C-4 with relative note and finetune 0) plays at 8363 Hz; each 768 units is an octave.
constexpr std::int32_t linearC4Period = 4608;
constexpr double linearC4Hertz = 8363.0;
// 1/768 as a single-precision constant, as the frequency is worked out with it.
constexpr double linearOctaveFactor = 0.0013020833721384406;

// Peaks of the vibrato waves (the square and ramp reach 255; the sine, from its table, 256) and of the
// auto-vibrato waves.
constexpr std::int32_t vibratoPeak = 255;
constexpr std::int32_t autoVibratoPeak = 64;

// One entry of the Amiga period table: 13.375 x 2^((132 - k) / 12), truncated.
std::int32_t amigaTablePeriod(std::int32_t k) {
    return amigaPeriods[static_cast<std::size_t>(k)];
}

// The linear table's frequency for `units` period units above period 0 of C-4's octave, worked out
// in full. It is correctly rounded and so costs a few hundred nanoseconds: see linearFrequency.
std::int32_t linearFrequencyInFull(std::int64_t units) {
    const double frequency =
        linearC4Hertz * platform::exactExp2(static_cast<double>(units) * linearOctaveFactor);
    return frequency < 2147483647.0 ? static_cast<std::int32_t>(frequency) : INT32_MAX;
}

// A song plays a few hundred distinct pitches (notes, finetunes, slide and vibrato steps) but asks
// for one on nearly every tick of every channel: each thread keeps the last frequency of each slot.
struct FrequencySlot {
    std::int64_t units = 0;
    std::int32_t hertz = 0;
    bool filled = false;
};
constexpr int frequencySlotBits = 10;
constexpr std::size_t frequencySlotCount = std::size_t{1} << frequencySlotBits;
thread_local FrequencySlot frequencySlots[frequencySlotCount];

std::int32_t linearFrequency(std::int64_t units) {
    // Fibonacci hashing spreads the multiples of 4 that vibrato steps by over the slots.
    const auto slot = static_cast<std::size_t>((static_cast<std::uint64_t>(units) * 0x9E3779B97F4A7C15ull) >>
                                               (64 - frequencySlotBits));
    FrequencySlot& kept = frequencySlots[slot];
    if (!kept.filled || kept.units != units) kept = FrequencySlot{units, linearFrequencyInFull(units), true};
    return kept.hertz;
}

} // namespace

std::int32_t amigaPeriod(std::int32_t note, std::int32_t finetune) {
    const std::int32_t n = std::clamp(note, 0, highestAmigaNote);
    const std::int32_t period = amigaTablePeriod(n);
    if (finetune >= 0 || n == 0) {
        return period + (finetune * (period - amigaTablePeriod(n + 1))) / -128;
    }
    return period + (-finetune * (period - amigaTablePeriod(n - 1))) / -128;
}

void setNotePeriod(Channel& channel, std::uint8_t note, const Sample& sample, std::int32_t finetune,
                   bool linearTable) {
    channel.realNote = static_cast<std::uint8_t>(note + sample.relativeNote - 1);
    if (linearTable) {
        channel.notePeriod = linearNoteZeroPeriod - linearUnitsPerSemitone * channel.realNote - finetune / 2;
    } else {
        channel.notePeriod = amigaPeriod(channel.realNote, finetune);
    }
}

bool periodFrequency(std::int32_t period, std::int32_t periodDelta, bool linearTable, std::int32_t& hertz,
                     std::int64_t amigaClock) {
    const std::int64_t sum = std::int64_t{period} + periodDelta;
    if (sum == 0) return false;
    if (linearTable) {
        hertz = linearFrequency(linearC4Period - std::int64_t{period} + periodDelta);
        return true;
    }
    // A negative period divides to a negative frequency, which the voice clamps to its lowest.
    hertz = static_cast<std::int32_t>(amigaClock / sum);
    return true;
}

std::int32_t slidePeriod(std::int32_t period, std::int32_t amount) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{period} + amount, -periodLimit, periodLimit));
}

void tonePortamento(Channel& channel) {
    const std::int32_t speed = 4 * channel.portaSpeed;
    if (channel.period < channel.portaTarget) {
        channel.period = std::min(slidePeriod(channel.period, speed), channel.portaTarget);
    } else if (channel.period > channel.portaTarget) {
        channel.period = std::max(slidePeriod(channel.period, -speed), channel.portaTarget);
    }
    channel.updateFlags |= FrequencyChanged;
}

std::int32_t vibratoMagnitude(std::uint8_t waveControl, std::int8_t position) {
    switch (waveControl & 3) {
    case 0: // sine
        // |256 sin(2 x 0.049087375 x position)|
        return vibratoSines[static_cast<std::size_t>(position + 128)];
    case 1: { // ramp
        const std::int32_t ramp = (8 * position) & vibratoPeak;
        return position >= 0 ? ramp : vibratoPeak - ramp;
    }
    default: // square
        return vibratoPeak;
    }
}

void vibrato(Channel& channel) {
    const std::int32_t magnitude = vibratoMagnitude(channel.waveControl, channel.vibratoPosition);
    const std::int32_t delta = ((channel.vibratoDepth * magnitude) >> 5) & ~3;
    channel.periodDelta = channel.vibratoPosition >= 0 ? -delta : delta;
    channel.updateFlags |= FrequencyChanged;
}

void advanceVibrato(Channel& channel) {
    std::int32_t position = channel.vibratoPosition + channel.vibratoSpeed;
    if (position > 31) position -= 64;
    channel.vibratoPosition = static_cast<std::int8_t>(position);
}

void tremolo(Channel& channel) {
    const std::int32_t delta =
        (channel.tremoloDepth * vibratoMagnitude(channel.waveControl >> 4, channel.tremoloPosition)) >> 6;
    const std::int32_t heard =
        std::clamp(channel.volume + (channel.tremoloPosition >= 0 ? delta : -delta), 0, 64);
    channel.volumeDelta = heard - channel.volume;
    channel.updateFlags |= VolumeChanged;
    std::int32_t position = channel.tremoloPosition + channel.tremoloSpeed;
    if (position > 31) position -= 64;
    channel.tremoloPosition = static_cast<std::int8_t>(position);
}

void glissando(Channel& channel, std::int32_t finetune, bool linearTable) {
    if (!channel.glissando) return;
    std::int32_t nearest = 0;
    if (linearTable) {
        const std::int32_t top = linearNoteZeroPeriod - finetune / 2;
        const std::int32_t note =
            (top - channel.period + linearUnitsPerSemitone / 2) / linearUnitsPerSemitone;
        nearest = top - linearUnitsPerSemitone * std::max(note, 0);
    } else {
        nearest = amigaPeriod(0, finetune);
        for (std::int32_t n = 1; n <= highestAmigaNote; ++n) {
            const std::int32_t period = amigaPeriod(n, finetune);
            if (std::abs(period - channel.period) < std::abs(nearest - channel.period)) nearest = period;
        }
    }
    channel.periodDelta = nearest - channel.period;
}

std::int32_t autoVibratoWave(std::uint8_t type, std::int32_t position) {
    switch (type) {
    case 0: // sine: 64 sin(2 x 0.01227184375 x position); the engine keeps positions within 0 to 255
        return autoVibratoSines[static_cast<std::size_t>(position & 255)];
    case 1: // square
        return position < 128 ? autoVibratoPeak : -autoVibratoPeak;
    case 2: // ramp down
        return (128 - ((position + 128) % 256)) >> 1;
    case 3: // ramp up
        return (128 - ((384 - position) % 256)) >> 1;
    default: // the format defines no other wave: no vibrato
        return 0;
    }
}

void autoVibrato(Channel& channel, const Instrument& instrument) {
    std::int32_t value =
        autoVibratoWave(instrument.vibratoType, channel.autoVibratoPosition) * instrument.vibratoDepth;
    if (instrument.vibratoSweep != 0) value = channel.autoVibratoSweep * value / instrument.vibratoSweep;
    channel.periodDelta += value >> 6;
    channel.autoVibratoSweep = std::min<std::int32_t>(channel.autoVibratoSweep + 1, instrument.vibratoSweep);
    channel.autoVibratoPosition += instrument.vibratoRate;
    if (channel.autoVibratoPosition > 255) channel.autoVibratoPosition -= 256;
    channel.updateFlags |= FrequencyChanged;
}

void tremor(Channel& channel) {
    if (channel.tremorCount >= channel.tremorOn) channel.volumeDelta = -channel.volume;
    ++channel.tremorCount;
    if (channel.tremorCount >= channel.tremorOn + channel.tremorOff) channel.tremorCount = 0;
    channel.updateFlags |= VolumeChanged;
}
