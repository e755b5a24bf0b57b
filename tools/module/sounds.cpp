// The recipes of the module's samples: drums, bass, leads, chord pads and noise, all synthesised.
#include "tools/module/sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "tools/module/synth.h"

namespace {

// Note number of C-4 in the 1 to 96 numbering of noteRate. Rendering at noteRate(c4, relative)
// makes the time in seconds below match how the sample will sound when C-4 is played.
constexpr int c4 = 49;

std::vector<double> silence(double seconds, double rate) {
    // The count truncates. For example, 0.30 s at 16726 Hz gives 5017 zeroed elements.
    return std::vector<double>(static_cast<std::size_t>(seconds * rate));
}

// One cycle of `length` elements from harmonic amplitudes; cosine phases keep the wave symmetric.
std::vector<double> singleCycle(int length, int harmonics, const std::function<double(int)>& amplitude,
                                bool cosine) {
    std::vector<double> wave(static_cast<std::size_t>(length));
    // Every harmonic adds into the same buffer, and harmonic k completes exactly k periods in
    // `length` elements, so the last element runs back into the first without a step. Both callers
    // keep `harmonics` below length / 2, so no harmonic folds back.
    for (int k = 1; k <= harmonics; ++k) {
        const double a = amplitude(k);
        for (int n = 0; n < length; ++n) {
            const double phase = 2.0 * std::numbers::pi * k * n / length;
            wave[static_cast<std::size_t>(n)] += a * (cosine ? std::cos(phase) : std::sin(phase));
        }
    }
    return wave;
}

// The loop always runs from loopStart to the last element, so loopStart must not exceed
// pcm.size(). For the bass, 3328 − 2816 leaves 512 looped elements.
ModuleSample looped(const char* name, std::vector<std::int16_t> pcm, int bits, ModuleLoop loop,
                    std::uint32_t loopStart, int relativeNote) {
    ModuleSample sample;
    sample.name = name;
    sample.bits = bits;
    sample.loop = loop;
    sample.loopStart = loopStart;
    // The size is taken here because pcm is moved on the next line.
    sample.loopLength = static_cast<std::uint32_t>(pcm.size()) - loopStart;
    sample.pcm = std::move(pcm);
    sample.relativeNote = static_cast<std::int8_t>(relativeNote);
    return sample;
}

// Sets no loop fields, so the sample plays once; each caller fades its tail first.
ModuleSample oneShot(const char* name, std::vector<std::int16_t> pcm, int bits, int relativeNote) {
    ModuleSample sample;
    sample.name = name;
    sample.bits = bits;
    sample.pcm = std::move(pcm);
    sample.relativeNote = static_cast<std::int8_t>(relativeNote);
    return sample;
}

} // namespace

ModuleSample kickSound() {
    constexpr int relative = 12;
    // With relative note 12 the rate at C-4 is 8363 × 2 = 16726 Hz.
    const double rate = noteRate(c4, relative);
    std::vector<double> wave = silence(0.30, rate);
    // A fixed seed gives the same click in every build.
    Prng noise{0x6b1c3a5u};
    double phase = 0.0;
    for (std::size_t n = 0; n < wave.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        // The pitch falls from 169 Hz toward 44 Hz with a 32 ms time constant.
        const double frequency = 44.0 + 125.0 * std::exp(-t / 0.032);
        // The phase is accumulated rather than computed from t, so the sine stays continuous while
        // the frequency changes.
        phase += 2.0 * std::numbers::pi * frequency / rate;
        // The 1.2 ms rise from zero avoids a step on the first element; the body then decays over
        // 0.2 s.
        const double body = std::sin(phase) * (1.0 - std::exp(-t / 0.0012)) * std::exp(-t / 0.2);
        const double click = 0.35 * noise.bipolar() * std::exp(-t / 0.0018);
        // tanh at gain 1.8 rounds off the peaks; quantise later rescales the result to 97 % of
        // full scale.
        wave[n] = std::tanh(1.8 * (body + click));
    }
    // 160 elements is about 9.6 ms at 16726 Hz.
    fadeTail(wave, 160);
    return oneShot("kick", quantise(wave, 16, 0.97), 16, relative);
}

ModuleSample snareSound() {
    constexpr int relative = 12;
    const double rate = noteRate(c4, relative);
    std::vector<double> hiss = silence(0.25, rate);
    Prng noise{0x51a2e77u};
    for (double& value : hiss)
        value = noise.bipolar();
    // The noise is band-limited to roughly 1200 to 6500 Hz before the envelope is applied below.
    highPass(hiss, 1200.0, rate);
    lowPass(hiss, 6500.0, rate);
    std::vector<double> wave(hiss.size());
    for (std::size_t n = 0; n < wave.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        // Two sine modes at 186 and 331 Hz give the drum body, each with its own decay.
        const double body = 0.6 * std::sin(2.0 * std::numbers::pi * 186.0 * t) * std::exp(-t / 0.045) +
                            0.3 * std::sin(2.0 * std::numbers::pi * 331.0 * t) * std::exp(-t / 0.028);
        wave[n] = body + 1.6 * hiss[n] * std::exp(-t / 0.07);
    }
    fadeTail(wave, 200);
    return oneShot("snare", quantise(wave, 8, 0.95), 8, relative);
}

ModuleSample hatSound(bool open) {
    constexpr int relative = 24;
    // Relative note 24 renders at 33452 Hz, leaving room for content up to about 16.7 kHz.
    const double rate = noteRate(c4, relative);
    const double decay = open ? 0.085 : 0.016;
    // The open hat has 11373 elements and the closed hat 2676.
    std::vector<double> wave = silence(open ? 0.34 : 0.08, rate);
    // Separate seeds give the two hats different noise.
    Prng noise{open ? 0x0a7e11u : 0xc105edu};
    // Six detuned square waves give the metallic ring under the noise.
    constexpr double partials[] = {317.0, 462.0, 541.0, 758.0, 823.0, 1191.0};
    for (std::size_t n = 0; n < wave.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        double metal = 0.0;
        for (double partial : partials)
            metal += std::sin(2.0 * std::numbers::pi * partial * 1.7 * t) >= 0.0 ? 0.1 : -0.1;
        wave[n] = (noise.bipolar() + 0.5 * metal) * std::exp(-t / decay);
    }
    // Two one-pole high-passes in series give a steeper slope than either alone.
    highPass(wave, 6000.0, rate);
    highPass(wave, 4000.0, rate);
    fadeTail(wave, 120);
    return oneShot(open ? "open hat" : "closed hat", quantise(wave, 8, 0.9), 8, relative);
}

ModuleSample bassSound() {
    // Pitched for A-2 at its natural speed: a resonant low-pass sweep that settles, then four
    // identical cycles that loop forward.
    constexpr int relative = 24;
    constexpr int home = 34;
    // Worked numbers: cycle = 128, rate = 8363 × 2^(9/12) ≈ 14065 Hz and fundamental ≈ 109.9 Hz.
    // The sweep takes 2816 elements (≈ 0.200 s) and the total is 3328.
    const int cycle = static_cast<int>(cycleLength(relative));
    const double rate = noteRate(home, relative);
    const double fundamental = rate / cycle;
    const int sweepCycles = 22;
    const std::size_t sweepLength = static_cast<std::size_t>(sweepCycles * cycle);
    const std::size_t length = sweepLength + 4 * static_cast<std::size_t>(cycle);
    const double sweepTime = static_cast<double>(sweepLength) / rate;
    constexpr double tau = 0.045;
    constexpr double restCutoff = 320.0;
    // A limit of cycle / 2 − 1 keeps every harmonic below half the cycle, and the 6000 Hz ceiling
    // also applies: min(63, 54) = 54.
    const int harmonics = std::min(cycle / 2 - 1, static_cast<int>(6000.0 / fundamental));
    std::vector<double> wave(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / rate;
        // Normalised so the sweep is 1 at t = 0 and exactly 0 at sweepTime. The cutoff falls from
        // 2920 to 320 Hz without a jump, then stays fixed, so the four looped cycles are
        // identical.
        const double sweep = t < sweepTime ? (std::exp(-t / tau) - std::exp(-sweepTime / tau)) /
                                                 (1.0 - std::exp(-sweepTime / tau))
                                           : 0.0;
        const double cutoff = restCutoff + 2600.0 * sweep;
        double value = 0.0;
        for (int k = 1; k <= harmonics; ++k) {
            const double frequency = k * fundamental;
            const double ratio = frequency / cutoff;
            const double peak = (frequency - cutoff) / (0.25 * cutoff);
            // A second-order Butterworth-shaped magnitude plus a Gaussian bump of 0.7 centred on
            // the cutoff, a quarter of the cutoff wide, which acts as the resonance.
            const double response =
                1.0 / std::sqrt(1.0 + ratio * ratio * ratio * ratio) + 0.7 * std::exp(-peak * peak);
            // Odd harmonics have amplitude 1/k and even ones 0.55/k.
            const double tone = (k % 2 == 1 ? 1.0 : 0.55) / k;
            value += tone * response *
                     std::sin(2.0 * std::numbers::pi * k * static_cast<double>(n % cycle) / cycle);
        }
        wave[n] = value;
    }
    return looped("bass", quantise(wave, 16, 0.95), 16, ModuleLoop::Forward,
                  static_cast<std::uint32_t>(sweepLength), relative);
}

ModuleSample leadSound() {
    constexpr int relative = 12;
    // Each cycle is 64 elements; 16726 Hz / 64 ≈ 261.3 Hz, which is C-4.
    const int cycle = static_cast<int>(cycleLength(relative));
    const auto wave = singleCycle(
        cycle, 18,
        [](int k) {
            // The softening factor reaches 2 at k = 11, so harmonic 11 has amplitude 1/22. Even
            // harmonics get half as much.
            const double soften = 1.0 + (k / 11.0) * (k / 11.0);
            return (k % 2 == 1 ? 1.0 : 0.5) / (k * soften);
        },
        false);
    return looped("lead", quantise(wave, 16, 0.92), 16, ModuleLoop::Forward, 0, relative);
}

ModuleSample pulseSound() {
    constexpr int relative = 12;
    const int cycle = static_cast<int>(cycleLength(relative));
    constexpr double duty = 0.25;
    // Fourier terms of a 25 % pulse: sin(πk/4)/k, so harmonics 4, 8 and 12 come out near zero.
    const auto wave = singleCycle(
        cycle, 14, [](int k) { return std::sin(std::numbers::pi * k * duty) / k; }, true);
    return looped("pulse", quantise(wave, 8, 0.9), 8, ModuleLoop::Forward, 0, relative);
}

ModuleSample bellSound() {
    // Two-operator FM with a 2:1 ratio: a glassy tone whose sidebands stay whole harmonics.
    constexpr int relative = 12;
    const int cycle = static_cast<int>(cycleLength(relative));
    std::vector<double> wave(static_cast<std::size_t>(cycle));
    for (int n = 0; n < cycle; ++n) {
        const double phase = 2.0 * std::numbers::pi * n / cycle;
        // The modulator runs at twice the carrier with index 0.9. Both repeat within the cycle, so
        // the single-cycle loop has no seam.
        wave[static_cast<std::size_t>(n)] = std::sin(phase + 0.9 * std::sin(2.0 * phase));
    }
    return looped("bell", quantise(wave, 16, 0.9), 16, ModuleLoop::Forward, 0, relative);
}

ModuleSample padSound(bool minor) {
    // Four chord tones, three slightly detuned saws each; the long ping-pong loop turns the
    // beating of the detuned saws back and forth, so the chord keeps moving as it sustains.
    constexpr int relative = 12;
    const double rate = noteRate(c4, relative);
    // The root is 16726 / 64 ≈ 261.3 Hz.
    const double root = rate / cycleLength(relative);
    const int intervals[] = {0, minor ? 3 : 4, 7, 12};
    constexpr double detunes[] = {-11.0, 0.0, 9.0};
    std::vector<double> wave = silence(1.6, rate);
    Prng phases{minor ? 0x9ad0u : 0x7e11u};
    for (int interval : intervals) {
        for (double cents : detunes) {
            const double frequency = root * std::exp2(interval / 12.0 + cents / 1200.0);
            // The offset lies in [0, 2π). Multiplying it by k below shifts the whole saw in time
            // without changing its shape.
            const double offset = (phases.bipolar() + 1.0) * std::numbers::pi;
            // Harmonics stay under 5500 Hz: 21 for the root, and 10 for the octave near 522.6 Hz.
            const int harmonics = static_cast<int>(5500.0 / frequency);
            for (int k = 1; k <= harmonics; ++k) {
                // The extra roll-off halves a harmonic's 1/k amplitude where k·frequency reaches
                // 2200 Hz.
                const double mellow = 1.0 + (k * frequency / 2200.0) * (k * frequency / 2200.0);
                const double amplitude = 1.0 / (k * mellow);
                const double step = 2.0 * std::numbers::pi * k * frequency / rate;
                // Each harmonic runs over all 26761 elements, which makes this the costliest
                // recipe.
                for (std::size_t n = 0; n < wave.size(); ++n)
                    wave[n] += amplitude * std::sin(step * static_cast<double>(n) + k * offset);
            }
        }
    }
    // 0.15 s is 2508 elements. The attack plays once, then the remaining 24253 elements ping-pong,
    // so the unperiodic detuned wave never jumps at the loop end.
    const auto loopStart = static_cast<std::uint32_t>(0.15 * rate);
    return looped(minor ? "minor pad" : "major pad", quantise(wave, 8, 0.9), 8, ModuleLoop::PingPong,
                  loopStart, relative);
}

ModuleSample noiseSound() {
    // 8192 elements with relative note 0: C-4 plays them at 8363 Hz and loops all of them.
    std::vector<double> wave(8192);
    Prng noise{0xbadc0deu};
    for (double& value : wave)
        value = noise.bipolar();
    return looped("noise", quantise(wave, 8, 0.8), 8, ModuleLoop::Forward, 0, 0);
}
