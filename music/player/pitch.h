// Pitch and modulation of a channel: note periods, both frequency tables, portamento, vibrato,
// auto-vibrato and tremor.
#pragma once

#include <cstdint>

struct Channel;
struct Instrument;
struct Sample;

// Periods are kept within this magnitude, far beyond any audible pitch, so that unlimited
// slides never overflow.
constexpr std::int32_t periodLimit = 1 << 24;

// Amiga period of note n (0 = the lowest C, 48 = the C at 8363 Hz) with finetune f (128 = a semitone).
std::int32_t amigaPeriod(std::int32_t note, std::int32_t finetune);

// Sets realNote and notePeriod for a note 1 to 96 played with the sample at `finetune` (the play's
// finetune of the sample).
void setNotePeriod(Channel& channel, std::uint8_t note, const Sample& sample, std::int32_t finetune,
                   bool linearTable);

// Hz x period of the Amiga table: FastTracker's (8363 Hz at period 1712), and the PAL Amiga's that
// MOD periods are counted in (3546894.6 Hz at ProTracker's period 1, which is 4 of ours).
constexpr std::int64_t fastTrackerAmigaClock = 14317056;
constexpr std::int64_t palAmigaClock = 14187578;

// Frequency in Hz of period + periodDelta; false when it has none (a period of 0). A negative
// Amiga period gives a negative frequency; frequencies beyond 32 bits come out as INT32_MAX.
bool periodFrequency(std::int32_t period, std::int32_t periodDelta, bool linearTable, std::int32_t& hertz,
                     std::int64_t amigaClock = fastTrackerAmigaClock);

// period + amount, kept within +-periodLimit.
std::int32_t slidePeriod(std::int32_t period, std::int32_t amount);

// Slides the period toward portaTarget by 4 x portaSpeed without passing it.
void tonePortamento(Channel& channel);

// Sets periodDelta from the vibrato position, speed, depth and waveform; does not move the position.
void vibrato(Channel& channel);
void advanceVibrato(Channel& channel);

// Sets volumeDelta from the tremolo position, depth and waveform (the heard volume stays within 0 to
// 64), then moves the position on.
void tremolo(Channel& channel);

// With glissando on, sets periodDelta so that the period is heard at the nearest note at the play's
// finetune of the sample.
void glissando(Channel& channel, std::int32_t finetune, bool linearTable);

// Adds the instrument's auto-vibrato to periodDelta and moves it on by one tick.
void autoVibrato(Channel& channel, const Instrument& instrument);

// Silences the channel for this tick in the off part of the tremor cycle and counts the cycle.
void tremor(Channel& channel);

// The magnitudes the vibrato and auto-vibrato waves take, exposed for tests.
std::int32_t vibratoMagnitude(std::uint8_t waveControl, std::int8_t position);
std::int32_t autoVibratoWave(std::uint8_t type, std::int32_t position);
