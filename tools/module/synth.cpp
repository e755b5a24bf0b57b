// Building blocks for the module's synthesised samples: a fixed noise generator, tuning, quantising.
#include "tools/module/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::uint32_t Prng::next() {
    // Xorshift with shifts 13, 17 and 5. A zero state would stay zero, so every seed used is
    // nonzero.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double Prng::bipolar() {
    // Dividing by 2^31 maps 0 to −1 and 0xFFFFFFFF to just under 1.
    return static_cast<double>(next()) / 2147483648.0 - 1.0;
}

double noteRate(int note, int relativeNote) {
    // The rate is 8363 Hz when note + relativeNote = 49 and doubles every 12 semitones. Note 49
    // with relative 12 gives 16726 Hz.
    return 8363.0 * std::exp2((note - 49 + relativeNote) / 12.0);
}

double cycleLength(int relativeNote) {
    // Relative note 12 gives 64 elements and 24 gives 128.
    return 32.0 * std::exp2(relativeNote / 12.0);
}

std::vector<std::int16_t> quantise(const std::vector<double>& wave, int bits, double peak) {
    double largest = 0.0;
    for (double value : wave)
        largest = std::max(largest, std::fabs(value));
    // An all-zero wave gets scale 0 and stays silent instead of dividing by zero.
    const double scale = largest > 0.0 ? peak / largest : 0.0;
    std::vector<std::int16_t> pcm;
    pcm.reserve(wave.size());
    for (double value : wave) {
        const double scaled = std::clamp(value * scale, -1.0, 1.0);
        if (bits == 8)
            pcm.push_back(static_cast<std::int16_t>(std::lround(scaled * 127.0) * 256));
        else
            pcm.push_back(static_cast<std::int16_t>(std::lround(scaled * 32767.0)));
    }
    return pcm;
}

void fadeTail(std::vector<double>& wave, std::size_t count) {
    count = std::min(count, wave.size());
    for (std::size_t i = 0; i < count; ++i)
        wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(count);
}

void lowPass(std::vector<double>& wave, double cutoff, double rate) {
    // The coefficient is a = 1 − e^(−2π·cutoff/rate). For example, 6500 Hz at 16726 Hz gives a ≈
    // 0.91.
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate);
    double state = 0.0;
    for (double& value : wave) {
        state += a * (value - state);
        value = state;
    }
}

void highPass(std::vector<double>& wave, double cutoff, double rate) {
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate);
    double low = 0.0;
    for (double& value : wave) {
        low += a * (value - low);
        // Subtracting the one-pole low-pass output keeps what lies above the cutoff.
        value -= low;
    }
}
