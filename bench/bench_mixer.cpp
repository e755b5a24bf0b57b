// mixVoices with 32 voices on looped 16-bit samples at varied pitches into 640-frame blocks,
// in voice-frames per second, beside a plain loop that only interpolates and adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "music/module/byte_stream.h"
#include "music/module/module.h"
#include "music/module/xm_loader.h"
#include "music/player/mixer.h"
#include "music/player/voice.h"

namespace {

// Voice count for both benchmarks: the pool, the samples and the per-iteration count in record all
// use it, so one iteration mixes 32 × 640 = 20480 voice-frames.
constexpr int benchVoices = 32;
// Frames per mixed block; the mix buffer holds two floats per frame, left then right, as the
// baseline writes them.
constexpr std::int32_t blockFrames = 640;
constexpr std::uint32_t sampleLength = 20000;

// Filled by RatioReporter from each run's "voice-frames/s" counter and read by main once all runs
// are done.
std::map<std::string, double> voiceFramesPerSecond;

// Builds a 20000-element sine of amplitude 8000 whose step grows with seed % 7, so neighbouring
// voices differ; every seed with seed % 4 == 3 loops ping-pong, the others forward. The buffer is
// allocated sampleGuardElements longer than the sample for applyLoopGuard.
Sample makeLoopedSample(std::uint32_t seed) {
    Sample sample;
    sample.length = sampleLength;
    sample.data = std::make_unique<std::int16_t[]>(sampleLength + sampleGuardElements);
    for (std::uint32_t i = 0; i < sampleLength; ++i) {
        sample.data[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.01 * (i + seed) * (1 + seed % 7)));
    }
    // The loop start moves 37 elements per seed and the loop always runs to the sample's end: seed
    // 0 gives 1000 with length 19000, seed 31 gives 2147 with length 17853.
    sample.loopStart = 1000 + seed * 37;
    sample.loopLength = sampleLength - sample.loopStart;
    sample.loopMode = seed % 4 == 3 ? LoopPingPong : LoopForward;
    sample.savedSample = noSavedSample;
    sample.sampleBits = 16;
    applyLoopGuard(sample);
    return sample;
}

// Seven voices per octave around 8363 at voice 12: voice 19 gets 16726, voice 0 about 2549 and
// voice 31 about 54900.
std::int32_t pitch(int voice) {
    return static_cast<std::int32_t>(8363.0 * std::pow(2.0, (voice - 12) / 7.0));
}

// All samples are built before any voice takes a pointer into the vector, since a later push_back
// could move them.
struct Fixture {
    std::vector<Sample> samples;
    std::vector<float> mix = std::vector<float>(2 * blockFrames);
    VoicePool pool = makeVoicePool(benchVoices, 32000);

    bool open() {
        samples.clear();
        for (int v = 0; v < benchVoices; ++v) {
            samples.push_back(makeLoopedSample(static_cast<std::uint32_t>(v)));
        }
        // Panning steps by 8, from 0 for voice 0 to 248 for voice 31.
        for (int v = 0; v < benchVoices; ++v) {
            Voice& voice = pool.voices[static_cast<std::size_t>(v)];
            setVoiceFrequency(pool, voice, pitch(v));
            setVoiceVolume(voice, 100);
            setVoicePanning(voice, v * 8);
            voice.currentLeft = voice.leftLevel;
            voice.currentRight = voice.rightLevel;
            startVoice(pool, v, &samples[static_cast<std::size_t>(v)]);
        }
        return true;
    }
};

// kIsRate divides the count by the run's time, giving voice-frames per second.
void record(benchmark::State& state) {
    const auto voiceFrames = static_cast<double>(state.iterations()) * benchVoices * blockFrames;
    state.counters["voice-frames/s"] = benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate);
}

// Each iteration mixes into the same buffer; DoNotOptimize and ClobberMemory keep the writes from
// being dropped.
void mixer(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.open()) {
        state.SkipWithError("the offline audio output cannot be opened");
        return;
    }
    for (auto _ : state) {
        mixVoices(fixture.mix.data(), fixture.pool, blockFrames);
        benchmark::DoNotOptimize(fixture.mix.data());
        benchmark::ClobberMemory();
    }
    record(state);
}

// Two neighbouring samples, interpolated and added into the float pair; the position wraps back
// by whole loops only between blocks, so the frame loop holds nothing else.
void baseline(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.open()) {
        state.SkipWithError("the offline audio output cannot be opened");
        return;
    }
    // Per-voice positions in 32.32 fixed point, kept across iterations, all starting at element 0.
    std::vector<std::uint64_t> positions(benchVoices, 0);
    for (auto _ : state) {
        for (int v = 0; v < benchVoices; ++v) {
            const Voice& voice = fixture.pool.voices[static_cast<std::size_t>(v)];
            const Sample& sample = fixture.samples[static_cast<std::size_t>(v)];
            const std::int16_t* data = sample.data.get();
            // The voice's whole step in the high 32 bits and its fraction in the low ones, the
            // same layout as p.
            const std::uint64_t step = std::uint64_t{voice.stepInt} << 32 | voice.stepFrac;
            const float left = static_cast<float>(voice.leftLevel) / 255.0f;
            const float right = static_cast<float>(voice.rightLevel) / 255.0f;
            std::uint64_t p = positions[static_cast<std::size_t>(v)];
            float* out = fixture.mix.data();
            for (std::int32_t k = 0; k < blockFrames; ++k) {
                const auto i = static_cast<std::uint32_t>(p >> 32);
                // The fraction's top 31 bits over 2^31, in [0, 1): a low word of 0x80000000 gives
                // 0.5.
                const float w =
                    static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * (1.0f / 2147483648.0f);
                const float a = data[i];
                const float s = a + w * (data[i + 1] - a);
                out[2 * k] += s * left;
                out[2 * k + 1] += s * right;
                p += step;
            }
            // Ping-pong samples are wrapped forward here as well; with loop start 1000 and length
            // 19000, a position of 20500 comes back to 1500.
            const std::uint64_t end = std::uint64_t{sample.loopStart + sample.loopLength} << 32;
            while (p >= end) {
                p -= std::uint64_t{sample.loopLength} << 32;
            }
            positions[static_cast<std::size_t>(v)] = p;
        }
        benchmark::DoNotOptimize(fixture.mix.data());
        benchmark::ClobberMemory();
    }
    record(state);
}

// Prints as usual, then keeps each run's counter by benchmark name; a later run of the same name
// replaces the earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("voice-frames/s");
            if (counter != run.counters.end()) {
                voiceFramesPerSecond[run.benchmark_name()] = counter->second.value;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("mixer/baseline", baseline);
    benchmark::RegisterBenchmark("mixer/mixVoices", mixer);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A name that never reported reads as 0 here and suppresses the summary line.
    const double base = voiceFramesPerSecond["mixer/baseline"];
    const double mix = voiceFramesPerSecond["mixer/mixVoices"];
    if (base > 0 && mix > 0) {
        // Both figures are rates, so base / mix is the time ratio: 2e9 against 5e8 prints 4.00x.
        std::printf("\nbaseline %.3g voice-frames/s, mixVoices %.3g voice-frames/s: mixVoices takes %.2fx "
                    "the baseline's time\n",
                    base, mix, base / mix);
    }
    return 0;
}
