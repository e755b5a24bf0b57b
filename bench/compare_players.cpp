// Renders every corpus file to its end at 32000 Hz with linear interpolation through our engine's
// public library interface, libxmp and libopenmpt in the same run, and prints each one's speed
// (seconds of audio per CPU second) and the song length it finds, per file and as medians. The two
// libraries are used only through their public C interfaces, as black boxes to measure against.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include "tarnwick/xm.h"

namespace {

namespace fs = std::filesystem;

// Every render in this program runs at this rate, so frame counts divide by it to give seconds.
constexpr std::int32_t rate = 32000;
// Two rendered lengths count as agreeing when they differ by at most this; within() applies it.
constexpr double lengthTolerance = 1.0; // seconds
// The median ratio of our speed to the faster peer's must reach this for the speed goal to be
// reported met.
constexpr double speedGoal = 2.0;
// Frames asked of libopenmpt per read; libxmp sets its own block size per play frame.
constexpr std::size_t peerBlockFrames = 1024;
// What a program with its own audio callback typically asks of the pull render at a time.
constexpr std::int32_t ourBlockFrames = 4096;
// Stop a render that never ends (a player that misses the end) after an hour of audio.
constexpr std::int64_t frameLimit = std::int64_t{3600} * rate;

// One player's result for one file; main compares these across players.
struct Render {
    // False only when the player could not load or start the file, or our render returned an
    // error; main then skips the file's figures.
    bool ok = false;
    double seconds = 0.0;    // audio rendered
    double cpuSeconds = 0.0; // spent rendering, loading not included
    double reported = 0.0;   // the length the player states before playing (its own scan)
    // Seconds of audio per CPU second; for example 120 s rendered in 0.5 s of CPU gives 240. A
    // render that took no measurable CPU time gives 0 rather than dividing by zero.
    double speed() const { return cpuSeconds > 0.0 ? seconds / cpuSeconds : 0.0; }
};

// CPU time of the calling thread only, so time spent waiting on other processes does not inflate a
// render; all three renders run on the main thread.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Through the public interface, as an embedding program uses it: load the file, make a player, render
// it in blocks to the song's end.
Render renderOurs(const std::string& path) {
    Render render;
    TxmModule* module = nullptr;
    // A file our engine cannot load leaves render.ok false.
    if (txmLoadFile(path.c_str(), &module, nullptr, 0) != TxmOk) return render;
    std::int64_t length = 0;
    TxmPlayer* song = nullptr;
    // The length is taken before the player is made so the player's own scan is not counted in the
    // render time.
    if (txmGetLength(module, rate, 1, &length) == TxmOk && txmCreatePlayer(module, rate, 1, &song) == TxmOk) {
        render.reported = static_cast<double>(length) / rate;
        std::vector<std::int16_t> buffer(static_cast<std::size_t>(ourBlockFrames) * 2);
        std::int64_t frames = 0;
        // Starts equal to the block size so the loop runs at least once.
        std::int32_t got = ourBlockFrames;
        const double start = threadCpuSeconds();
        // A block shorter than requested marks the song's end, and a negative count is an error;
        // either stops the loop, as does reaching an hour of audio (115,200,000 frames).
        while (frames < frameLimit && got == ourBlockFrames) {
            got = txmRender(song, buffer.data(), ourBlockFrames);
            // A negative return adds nothing to the frame count but stays in got for the ok check
            // below.
            frames += std::max(got, 0);
        }
        render.cpuSeconds = threadCpuSeconds() - start;
        // Hitting the frame limit still counts as ok, since got is then a full block.
        render.ok = got >= 0;
        render.seconds = static_cast<double>(frames) / rate;
    }
    txmFreePlayer(song);
    txmFreeModule(module);
    return render;
}

Render renderLibxmp(const std::string& path) {
    Render render;
    xmp_context context = xmp_create_context();
    // The C interface takes a non-const path, hence the cast; a load failure leaves ok false.
    if (xmp_load_module(context, const_cast<char*>(path.c_str())) == 0) {
        // Format flags 0 ask for the default output of signed 16-bit stereo, which is why a frame
        // is 4 bytes below.
        if (xmp_start_player(context, rate, 0) == 0) {
            xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
            xmp_frame_info info{};
            xmp_get_frame_info(context, &info);
            // libxmp states its total time in milliseconds.
            render.reported = info.total_time / 1000.0;
            std::int64_t frames = 0;
            const double start = threadCpuSeconds();
            while (frames < frameLimit && xmp_play_frame(context) == 0) {
                xmp_get_frame_info(context, &info);
                // A loop count above zero means the song has wrapped to its start, so that frame's
                // audio is left out and rendering stops.
                if (info.loop_count > 0) break;
                // buffer_size is in bytes; 4 bytes per stereo 16-bit frame.
                frames += info.buffer_size / 4;
            }
            render.cpuSeconds = threadCpuSeconds() - start;
            render.seconds = static_cast<double>(frames) / rate;
            render.ok = true;
            xmp_end_player(context);
        }
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return render;
}

Render renderLibopenmpt(const std::string& path) {
    Render render;
    // The whole file is read into memory, so the module is built from bytes rather than a path.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    // A file libopenmpt cannot parse leaves ok false.
    if (!module) return render;
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2); // linear
    // A repeat count of 0 plays the song once, so the read loop ends at the song's end instead of
    // looping.
    openmpt_module_set_repeat_count(module, 0);
    render.reported = openmpt_module_get_duration_seconds(module);
    std::vector<std::int16_t> buffer(peerBlockFrames * 2);
    std::int64_t frames = 0;
    const double start = threadCpuSeconds();
    while (frames < frameLimit) {
        const std::size_t got =
            openmpt_module_read_interleaved_stereo(module, rate, peerBlockFrames, buffer.data());
        // A read of zero frames means the song has ended.
        if (got == 0) break;
        frames += static_cast<std::int64_t>(got);
    }
    render.cpuSeconds = threadCpuSeconds() - start;
    render.seconds = static_cast<double>(frames) / rate;
    render.ok = true;
    openmpt_module_destroy(module);
    return render;
}

// Takes its argument by value so sorting does not disturb the caller's list. For {3, 1, 2, 4} the
// sorted middle pair is 2 and 3, giving 2.5; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The error_code overload makes a missing or unreadable folder yield an empty list instead of
// throwing, which main reports as no files.
std::vector<std::string> corpusFiles(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // The extension match is exact and case-sensitive, so only lowercase .xm files are picked
        // up.
        if (entry.path().extension() == ".xm") files.push_back(entry.path().string());
    }
    // Sorting keeps the row order the same from run to run, since directory order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

// For example, 180.4 s against 179.6 s differs by 0.8 and agrees.
bool within(double a, double b) {
    return std::fabs(a - b) <= lengthTolerance;
}

} // namespace

int main(int argc, char** argv) {
    // The first argument, if any, replaces the built-in corpus folder.
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(INTRO_CORPUS_DIR);
    const std::vector<std::string> files = corpusFiles(folder);
    if (files.empty()) {
        std::fprintf(stderr, "compare_players: no .xm files in %s\n", folder.c_str());
        return 1;
    }
    std::printf("Rendering %zu files to their end at %d Hz, linear interpolation.\n", files.size(), rate);
    std::printf("Speed: seconds of audio per CPU second. Ratio: ours / the faster peer.\n\n");
    std::printf("Lengths in seconds as rendered, then as each player states it before playing.\n\n");
    std::printf("%-36s %7s %7s %7s  %7s %7s %7s  %6s %6s %6s  %5s\n", "file", "ours", "xmp", "mpt", "ours",
                "xmp", "mpt", "ours x", "xmp x", "mpt x", "ratio");
    std::vector<double> oursSpeed, xmpSpeed, mptSpeed, ratios;
    int agreeXmp = 0, agreeMpt = 0, agreeBoth = 0, failures = 0;
    for (const std::string& path : files) {
        const Render ours = renderOurs(path);
        const Render xmp = renderLibxmp(path);
        const Render mpt = renderLibopenmpt(path);
        const std::string name = fs::path(path).filename().string();
        // A file any player fails on is listed with the failing players and left out of every
        // median and agreement count.
        if (!ours.ok || !xmp.ok || !mpt.ok) {
            std::printf("%-36.36s  cannot be rendered by:%s%s%s\n", name.c_str(), ours.ok ? "" : " ours",
                        xmp.ok ? "" : " libxmp", mpt.ok ? "" : " libopenmpt");
            ++failures;
            continue;
        }
        // Dividing by the faster peer's speed makes a ratio above 1 mean ours beat both libraries.
        const double ratio = ours.speed() / std::max(xmp.speed(), mpt.speed());
        oursSpeed.push_back(ours.speed());
        xmpSpeed.push_back(xmp.speed());
        mptSpeed.push_back(mpt.speed());
        ratios.push_back(ratio);
        // Each bool adds 0 or 1 to its count.
        agreeXmp += within(ours.seconds, xmp.seconds);
        agreeMpt += within(ours.seconds, mpt.seconds);
        agreeBoth += within(ours.seconds, xmp.seconds) && within(ours.seconds, mpt.seconds);
        std::printf(
            "%-36.36s %7.2f %7.2f %7.2f  %7.2f %7.2f %7.2f  %6.0f %6.0f %6.0f  %5.2f%s\n", name.c_str(),
            ours.seconds, xmp.seconds, mpt.seconds, ours.reported, xmp.reported, mpt.reported, ours.speed(),
            xmp.speed(), mpt.speed(), ratio,
            within(ours.seconds, xmp.seconds) && within(ours.seconds, mpt.seconds) ? "" : "  length differs");
        // Each row is flushed as it is finished, so progress shows during a long run.
        std::fflush(stdout);
    }
    // Only files all three players rendered are counted here, so the agreement shares are out of
    // this number, not out of the file count.
    const auto compared = static_cast<int>(ratios.size());
    std::printf("\n%-36s %7s %7s %7s  %7s %7s %7s  %6.0f %6.0f %6.0f  %5.2f\n", "median", "", "", "", "", "",
                "", median(oursSpeed), median(xmpSpeed), median(mptSpeed), median(ratios));
    const double medianRatio = median(ratios);
    // With nothing compared the share is 0 rather than a division by zero.
    const double agreeShare = compared ? static_cast<double>(agreeBoth) / compared : 0.0;
    std::printf("\nSpeed: median ratio to the faster peer %.2f (goal %.1f or more): %s\n", medianRatio,
                speedGoal, medianRatio >= speedGoal ? "met" : "NOT met");
    std::printf("Length within %.0f s: of libxmp %d/%d, of libopenmpt %d/%d, of both %d/%d = %.0f%% (goal "
                "90%%): %s\n",
                lengthTolerance, agreeXmp, compared, agreeMpt, compared, agreeBoth, compared,
                100.0 * agreeShare, agreeShare >= 0.9 ? "met" : "NOT met");
    // Failures are reported but do not change the exit status.
    if (failures) std::printf("%d files could not be rendered by every player.\n", failures);
    return 0;
}
