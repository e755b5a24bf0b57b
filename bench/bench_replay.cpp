// Render speed of the whole music engine on the corpus, as a realtime factor (seconds of audio
// per CPU second) per file and as the median, against the bare audio pass with no song playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"
#include "tests/support/song_render.h"

namespace {

// Each iteration renders 30 s at 32000 frames per second: 960000 frames.
constexpr double renderSeconds = 30.0;
constexpr std::int32_t renderRate = 32000;

// Realtime factor per benchmark name, from the last run of each.
std::map<std::string, double> realtimeFactors;

// Process CPU time, so time spent on every thread of the process counts.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Audio seconds over CPU seconds: 10 iterations are 300 s of audio, and 1.5 s of CPU makes a
// factor of 200.
void record(benchmark::State& state, const std::string& name, double cpu) {
    const double audio = renderSeconds * static_cast<double>(state.iterations());
    state.counters["realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    if (cpu > 0.0) realtimeFactors[name] = audio / cpu;
}

// Baseline: the offline device's audio pass with no song, for the same length.
void bareAudioPass(benchmark::State& state) {
    useMemoryStreams();
    if (!openAudioOutput(renderRate, platform::WaveOutBackend::Offline)) {
        state.SkipWithError("the offline audio output cannot be opened");
        return;
    }
    std::vector<std::int16_t> block(static_cast<std::size_t>(audioOutput.blockFrames) * 2);
    const auto total = static_cast<std::int64_t>(renderSeconds * renderRate);
    // The CPU span covers the whole benchmark loop, including the framework's own work between
    // iterations.
    const double start = cpuSeconds();
    for (auto _ : state) {
        for (std::int64_t done = 0; done < total; done += audioOutput.blockFrames) {
            renderOfflineFrames(block.data(), audioOutput.blockFrames);
        }
        benchmark::DoNotOptimize(block.data());
    }
    record(state, "baseline", cpuSeconds() - start);
    // Reached only after a successful open; a failed open returns before this.
    closeAudioOutput();
}

// The vector is cleared but kept, so later iterations reuse its capacity.
void renderFile(benchmark::State& state, const std::string& path, const std::string& name) {
    RenderOptions options;
    options.rate = renderRate;
    options.seconds = renderSeconds;
    std::vector<std::int16_t> pcm;
    const double start = cpuSeconds();
    for (auto _ : state) {
        pcm.clear();
        std::string error;
        if (!renderSongFile(path.c_str(), options, pcm, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    record(state, name, cpuSeconds() - start);
}

// The map is ordered by name, so files print in stem order; the ratio column shows 0 when there is
// no baseline.
void printSummary() {
    const auto baseline = realtimeFactors.find("baseline");
    std::vector<double> files;
    std::printf("\n%-50s %12s %10s\n", "file", "x realtime", "/ baseline");
    for (const auto& [name, factor] : realtimeFactors) {
        if (name == "baseline") continue;
        files.push_back(factor);
        const double ratio = baseline != realtimeFactors.end() ? factor / baseline->second : 0.0;
        std::printf("%-50s %12.1f %10.4f\n", name.c_str(), factor, ratio);
    }
    if (files.empty()) {
        std::printf("no corpus files at %s\n", INTRO_CORPUS_DIR);
        return;
    }
    std::sort(files.begin(), files.end());
    const std::size_t middle = files.size() / 2;
    // Sorted factors 10, 20, 30, 40 give (20 + 30) / 2 = 25; an odd count takes the middle one.
    const double median = files.size() % 2 ? files[middle] : (files[middle - 1] + files[middle]) / 2.0;
    std::printf("%-50s %12.1f", "median", median);
    if (baseline != realtimeFactors.end()) {
        std::printf(" %10.4f\n%-50s %12.1f\n", median / baseline->second, "baseline (audio pass, no song)",
                    baseline->second);
    } else {
        std::printf("\n");
    }
}

} // namespace

// The baseline is registered first; each .xm file then gets its own benchmark under its stem,
// which is also the key printSummary reads back.
int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("replay/baseline", bareAudioPass)->Unit(benchmark::kMillisecond);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A missing folder sets error instead of throwing, leaving only the baseline.
    for (const auto& entry : std::filesystem::directory_iterator(INTRO_CORPUS_DIR, error)) {
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::string name = file.stem().string();
        benchmark::RegisterBenchmark(("replay/" + name).c_str(), renderFile, file.string(), name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
