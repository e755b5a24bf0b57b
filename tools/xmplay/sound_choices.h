// The sound options xmplay sets on every player: interpolation, stereo separation, tempo and pitch,
// from its flags and changed by its keys.
#pragma once

#include <cstdint>
#include <string>

#include "tarnwick/xm.h"

struct SoundChoices {
    TxmInterpolation interpolation = TxmInterpolationLinear;
    std::int32_t stereoPercent = 100; // 0 to 200
    double tempoFactor = 1.0;         // 0.25 to 4
    std::int32_t pitchCents = 0;      // -1200 to 1200
};

// The steps of the keys: a quarter of the full separation, 5 % of tempo, a semitone.
constexpr std::int32_t stereoStep = 25;
constexpr double tempoStep = 0.05;
constexpr std::int32_t pitchStep = 100;

// Puts the choices on the player.
void applySound(TxmPlayer* player, const SoundChoices& sound);

// The frames of `passes` passes through the module at `rate` and the choices' tempo; -1 when they
// cannot be worked out.
std::int64_t soundLength(const TxmModule* module, std::int32_t rate, std::int32_t passes,
                         const SoundChoices& sound);

// "nearest", "linear" or "cubic"; false for any other name.
bool parseInterpolation(const std::string& name, TxmInterpolation& mode);
const char* interpolationName(TxmInterpolation mode);

// What the keys do: the next interpolation (nearest, linear, cubic, then nearest again), and steps of
// separation, tempo and pitch kept within the library's bounds.
void nextInterpolation(SoundChoices& sound);
void stepStereo(SoundChoices& sound, std::int32_t steps);
void stepTempo(SoundChoices& sound, std::int32_t steps);
void stepPitch(SoundChoices& sound, std::int32_t steps);

// The choices that differ from the engine's own sound, as the view shows them ("cubic  stereo 150%
// tempo 1.25x  pitch +300c"); empty when all are at their defaults.
std::string soundSummary(const SoundChoices& sound);
