// The render that meets a seek against the slowest render without one: a caller's audio callback pulls
// 1024-frame buffers of one player (21 ms of sound at 48 kHz), one every 2 ms, while another thread
// seeks it 5 and 10 minutes into the song, back and forth. Prints both times and their ratio (the goal
// is 2 or less); on a busy machine the slowest renders also measure the scheduler, so run it alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/xm.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t rate = 48000;
constexpr std::int32_t bufferFrames = 1024;
constexpr int seeks = 20;

struct Figures {
    double slowestQuiet = 0.0; // ms, renders no seek ran during
    double slowestMet = 0.0;   // ms, renders that overlapped a seek
    int renders = 0;
    int met = 0;
};

Figures measure(TxmPlayer* player) {
    std::atomic<int> seeking{0};
    std::atomic<bool> done{false};
    Figures figures;
    std::thread audio([&] {
        std::vector<std::int16_t> buffer(2 * bufferFrames);
        while (!done) {
            const int before = seeking.load();
            const Clock::time_point start = Clock::now();
            txmRender(player, buffer.data(), bufferFrames);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const bool met = before != 0 || seeking.load() != 0;
            (met ? figures.slowestMet : figures.slowestQuiet) =
                std::max(met ? figures.slowestMet : figures.slowestQuiet, ms);
            ++figures.renders;
            figures.met += met ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < seeks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++seeking;
        txmSeekFrame(player, std::int64_t{i % 2 == 0 ? 600 : 300} * rate);
        --seeking;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    done = true;
    audio.join();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(INTRO_CORPUS_DIR) + "/rafkill-data__song3.xm";
    TxmModule* module = nullptr;
    char error[256] = "";
    if (txmLoadFile(path.c_str(), &module, error, sizeof error) != TxmOk) {
        std::fprintf(stderr, "seek_stall: %s: %s\n", path.c_str(), error);
        return 1;
    }
    // Played for ever, so that 10 minutes in exists whatever the song's length.
    TxmPlayer* player = nullptr;
    if (txmCreatePlayer(module, rate, 0, &player) != TxmOk) return 1;
    const Figures figures = measure(player);
    std::printf("%s: %d renders of %d frames, %d of them during one of %d seeks\n", path.c_str(),
                figures.renders, bufferFrames, figures.met, seeks);
    std::printf("slowest render without a seek  %8.3f ms\n", figures.slowestQuiet);
    std::printf("slowest render meeting a seek  %8.3f ms\n", figures.slowestMet);
    const double ratio = figures.slowestQuiet > 0.0 ? figures.slowestMet / figures.slowestQuiet : 0.0;
    std::printf("ratio %.2f (goal 2.0: %s)\n", ratio, ratio <= 2.0 ? "met" : "missed");
    txmFreePlayer(player);
    txmFreeModule(module);
    return 0;
}
