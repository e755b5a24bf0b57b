// composeFrame with the intro started headless on the offline audio device, as the recorder runs it, in
// microseconds per frame, beside memcpy of the bytes one frame clears and copies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/startup_failure.h"
#include "tests/support/headless.h"

namespace {

// The surfaces one frame clears or copies, in bytes of 16-bit pixels: clearing the back buffer and the
// object surface, the star band's copy and clear, the background and object copies, the widest strip,
// and presenting the back buffer.
const std::vector<std::size_t> frameCopies = {
    640 * 480 * 2, 200 * 220 * 2, 640 * 90 * 2, 640 * 90 * 2,
    640 * 480 * 2, 200 * 220 * 2, 314 * 20 * 2, 640 * 480 * 2,
};

std::map<std::string, double> secondsPerFrame;

// CPU seconds per frame, shown with an SI prefix (u for microseconds).
void perFrame(benchmark::State& state) {
    state.counters["time/frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs through the whole sequence as it goes: scroller frames and strip frames alike.
void composeFrames(benchmark::State& state) {
    const HeadlessIntro intro;
    if (!intro.started) {
        state.SkipWithError(("the intro does not start headless: " + startupFailure()).c_str());
        return;
    }
    for (auto _ : state) {
        composeFrame();
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

void copyFrameBytes(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> sources;
    std::vector<std::vector<std::uint8_t>> destinations;
    for (std::size_t bytes : frameCopies) {
        sources.emplace_back(bytes, 1);
        destinations.emplace_back(bytes, 0);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < frameCopies.size(); ++i) {
            std::memcpy(destinations[i].data(), sources[i].data(), frameCopies[i]);
        }
        benchmark::DoNotOptimize(destinations.data());
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("time/frame");
            if (counter != run.counters.end()) secondsPerFrame[run.benchmark_name()] = counter->second.value;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("frame/baseline_memcpy", copyFrameBytes);
    benchmark::RegisterBenchmark("frame/composeFrame", composeFrames);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double base = secondsPerFrame["frame/baseline_memcpy"] * 1e6;
    const double frame = secondsPerFrame["frame/composeFrame"] * 1e6;
    if (base > 0 && frame > 0) {
        std::size_t bytes = 0;
        for (std::size_t b : frameCopies)
            bytes += b;
        std::printf("\nbaseline (memcpy of %zu bytes) %.1f us/frame, composeFrame %.1f us/frame: %.2fx the "
                    "baseline\n",
                    bytes, base, frame, frame / base);
    }
    return 0;
}
