// xmplay's sound options: applied to players, stepped by keys, summed up for the view.
#include "tools/xmplay/sound_choices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// All four choices are set on each call, so any player given the same choices plays the same way.
void applySound(TxmPlayer* player, const SoundChoices& sound) {
    txmSetInterpolation(player, sound.interpolation);
    txmSetStereoSeparation(player, sound.stereoPercent);
    txmSetTempoFactor(player, sound.tempoFactor);
    txmSetPitchCents(player, sound.pitchCents);
}

std::int64_t soundLength(const TxmModule* module, std::int32_t rate, std::int32_t passes,
                         const SoundChoices& sound) {
    std::int64_t frames = -1;
    // At the normal tempo the module's own length is enough. Any other tempo needs a player with
    // that tempo set to measure it, and frames stays -1 when no player can be made.
    if (sound.tempoFactor == 1.0) return txmGetLength(module, rate, passes, &frames) == TxmOk ? frames : -1;
    TxmPlayer* player = nullptr;
    if (txmCreatePlayer(module, rate, passes, &player) == TxmOk) {
        txmSetTempoFactor(player, sound.tempoFactor);
        txmGetPlayerLength(player, &frames);
    }
    txmFreePlayer(player);
    return frames;
}

bool parseInterpolation(const std::string& name, TxmInterpolation& mode) {
    // Names are matched against interpolationName, so the names accepted are exactly the names
    // shown. `mode` is left untouched on false.
    for (const TxmInterpolation each :
         {TxmInterpolationNearest, TxmInterpolationLinear, TxmInterpolationCubic}) {
        if (name == interpolationName(each)) {
            mode = each;
            return true;
        }
    }
    return false;
}

const char* interpolationName(TxmInterpolation mode) {
    switch (mode) {
    case TxmInterpolationNearest:
        return "nearest";
    case TxmInterpolationCubic:
        return "cubic";
    // Any mode other than nearest or cubic reads as "linear".
    default:
        return "linear";
    }
}

void nextInterpolation(SoundChoices& sound) {
    switch (sound.interpolation) {
    case TxmInterpolationNearest:
        sound.interpolation = TxmInterpolationLinear;
        break;
    case TxmInterpolationLinear:
        sound.interpolation = TxmInterpolationCubic;
        break;
    // Cubic, and any unknown mode, wraps back to nearest.
    default:
        sound.interpolation = TxmInterpolationNearest;
        break;
    }
}

void stepStereo(SoundChoices& sound, std::int32_t steps) {
    // 175 plus two steps of 25 is 225, which is clamped to 200.
    sound.stereoPercent = std::clamp(sound.stereoPercent + steps * stereoStep, 0, 200);
}

void stepTempo(SoundChoices& sound, std::int32_t steps) {
    // Whole steps of 5 % from 1, so that stepping back and forth lands on 1 exactly.
    const double stepped = std::round((sound.tempoFactor + steps * tempoStep) / tempoStep) * tempoStep;
    // Snapping near-1 values to exactly 1.0 lets soundSummary's exact test hide the tempo. Beyond
    // that, steps stop at the bounds: 4.0 plus one step stays 4.0.
    sound.tempoFactor = std::abs(stepped - 1.0) < tempoStep / 2 ? 1.0 : std::clamp(stepped, 0.25, 4.0);
}

void stepPitch(SoundChoices& sound, std::int32_t steps) {
    // 1100 plus two semitones is 1300, which is clamped to 1200.
    sound.pitchCents = std::clamp(sound.pitchCents + steps * pitchStep, -1200, 1200);
}

std::string soundSummary(const SoundChoices& sound) {
    std::string summary;
    // Parts are joined by two spaces, with no separator before the first.
    const auto add = [&summary](const std::string& part) { summary += (summary.empty() ? "" : "  ") + part; };
    if (sound.interpolation != TxmInterpolationLinear) add(interpolationName(sound.interpolation));
    if (sound.stereoPercent != 100) add("stereo " + std::to_string(sound.stereoPercent) + "%");
    if (sound.tempoFactor != 1.0) {
        char tempo[24];
        // A tempo of 1.25 gives "tempo 1.25x".
        std::snprintf(tempo, sizeof tempo, "tempo %.2fx", sound.tempoFactor);
        add(tempo);
    }
    if (sound.pitchCents != 0)
        add("pitch " + std::string(sound.pitchCents > 0 ? "+" : "") + std::to_string(sound.pitchCents) + "c");
    return summary;
}
