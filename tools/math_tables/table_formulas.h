// The formulas behind the committed math tables, with the C library's sin and pow: what the generator
// writes and what the Linux tests check every entry against.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/wave_table.h"
#include "music/player/pitch_tables.h"

namespace tableFormulas {

// Object rotations: whole degrees, with the pi the tables have always been built with.
inline float degreeSine(int degree) {
    return static_cast<float>(std::sin(degree * 3.1415926535 * (1.0 / 180)));
}
inline float degreeCosine(int degree) {
    return static_cast<float>(std::cos(degree * 3.1415926535 * (1.0 / 180)));
}

// Amiga periods of notes 0 to 272.
inline std::int32_t amigaPeriod(int k) {
    return static_cast<std::int32_t>(13.375 * std::pow(2.0, (132 - k) / 12.0));
}

// Vibrato magnitude at position index - 128 (the position is a signed byte).
inline std::int32_t vibratoSine(int index) {
    return std::abs(static_cast<std::int32_t>(256.0 * std::sin(2.0 * 0.049087375 * (index - 128))));
}

// Auto-vibrato sine at positions 0 to 255.
inline std::int32_t autoVibratoSine(int position) {
    return static_cast<std::int32_t>(64.0 * std::sin(2.0 * 0.01227184375 * position));
}

// The scroller's shipped wave (frequency 2 over 640 columns) at columns -256 to 639.
inline double waveSine(int index) {
    const int px = waveFirstColumn + index;
    return std::sin(static_cast<double>(px) / 640 * static_cast<double>(3.1415925f) * 2.0 *
                    static_cast<double>(2.0f));
}

} // namespace tableFormulas
