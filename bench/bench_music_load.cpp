// Loading every XM file of the corpus once through the file stream, beside a baseline that only
// reads the same files' bytes into memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "music/parts/file_stream.h"
#include "music/parts/song.h"

namespace {

// Seconds of CPU for one pass over the whole corpus, per benchmark name.
std::map<std::string, double> secondsPerCorpus;

// The error_code overload leaves the list empty instead of throwing when the folder is missing;
// only the exact extension ".xm" counts, and sorting fixes the load order between runs.
std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(INTRO_CORPUS_DIR, error)) {
        if (entry.path().extension() == ".xm") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The sum of the sizes goes through DoNotOptimize so the reads cannot be dropped.
void readBytes(benchmark::State& state, const std::vector<std::string>& files) {
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

// Each song is freed before the next loads, so one song is held at a time; the first failure ends
// the run with that file's name and reason.
void loadAll(benchmark::State& state, const std::vector<std::string>& files) {
    useFileStreams();
    for (auto _ : state) {
        for (const std::string& file : files) {
            std::string error;
            Song* song = loadSong(file.c_str(), nullptr, &error);
            if (!song) {
                state.SkipWithError((file + ": " + error).c_str());
                return;
            }
            freeSong(song);
        }
    }
}

class SecondsReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            secondsPerCorpus[run.benchmark_name()] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> files = corpusFiles();
    // No corpus is not an error: the program says so and exits with 0.
    if (files.empty()) {
        std::printf("no corpus files at %s\n", INTRO_CORPUS_DIR);
        return 0;
    }
    benchmark::RegisterBenchmark("music_load/read_bytes", readBytes, files)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("music_load/load_songs", loadAll, files)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark that never reported reads as 0, and the summary is skipped.
    const double read = secondsPerCorpus["music_load/read_bytes"];
    const double load = secondsPerCorpus["music_load/load_songs"];
    if (read > 0 && load > 0) {
        std::printf("\n%zu files: loading takes %.1f ms, reading the bytes %.1f ms: %.2fx\n", files.size(),
                    load * 1e3, read * 1e3, load / read);
    }
    return 0;
}
