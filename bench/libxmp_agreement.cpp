// Renders each module file given (or each .mod and .xm file of a folder) to its end at 32000 Hz with
// linear interpolation through our engine's public library interface and through libxmp, and says
// whether the two agree: song lengths within 1 s, and loudness envelopes (RMS of 50 ms windows over
// the first 30 s, both channels together) correlating at 0.9 or more. libxmp is used only through
// its public C interface, as a black box to measure against.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <xmp.h>

#include "tarnwick/xm.h"

namespace {

namespace fs = std::filesystem;

// Both players render at this rate, so frame counts convert to seconds by dividing by it.
constexpr std::int32_t rate = 32000;
constexpr double lengthTolerance = 1.0; // seconds
constexpr double correlationGoal = 0.9; // of the envelopes
constexpr double agreementGoal = 0.9;   // of the files
// 1600 frames, 50 ms at 32000 Hz.
constexpr std::int32_t windowFrames = rate / 20;
// 960,000 frames; only this much of each render is kept for the envelope.
constexpr std::int64_t envelopeFrames = std::int64_t{30} * rate;
constexpr std::int64_t frameLimit = std::int64_t{3600} * rate;
constexpr std::int32_t blockFrames = 4096;

// One player's render of one file: its whole length in frames and its first 30 s of samples.
struct Render {
    bool ok = false;
    std::int64_t frames = 0;
    std::vector<std::int16_t> start; // the first 30 s, interleaved stereo
};

// Appends only what still fits in the first 30 s but counts every frame toward the length. For
// example, with 958,000 frames kept and a 4096-frame block, room is 2000, so 2000 frames are
// stored and the count grows by 4096.
void keep(Render& render, const std::int16_t* samples, std::int64_t frames) {
    const std::int64_t room = std::max<std::int64_t>(0, envelopeFrames - render.frames);
    const std::int64_t kept = std::min(room, frames);
    render.start.insert(render.start.end(), samples, samples + kept * 2);
    render.frames += frames;
}

Render renderOurs(const std::string& path) {
    Render render;
    TxmModule* module = nullptr;
    if (txmLoadFile(path.c_str(), &module, nullptr, 0) != TxmOk) return render;
    TxmPlayer* player = nullptr;
    if (txmCreatePlayer(module, rate, 1, &player) == TxmOk) {
        std::vector<std::int16_t> buffer(static_cast<std::size_t>(blockFrames) * 2);
        std::int32_t got = blockFrames;
        // A short block marks the song's end and a negative count an error; an hour of audio also
        // stops the loop.
        while (render.frames < frameLimit && got == blockFrames) {
            got = txmRender(player, buffer.data(), blockFrames);
            // A negative count is clamped to zero frames here, and ok below is false.
            keep(render, buffer.data(), std::max(got, 0));
        }
        render.ok = got >= 0;
        txmFreePlayer(player);
    }
    txmFreeModule(module);
    return render;
}

Render renderLibxmp(const std::string& path) {
    Render render;
    xmp_context context = xmp_create_context();
    if (xmp_load_module(context, const_cast<char*>(path.c_str())) == 0) {
        if (xmp_start_player(context, rate, 0) == 0) {
            xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
            xmp_frame_info info{};
            while (render.frames < frameLimit && xmp_play_frame(context) == 0) {
                xmp_get_frame_info(context, &info);
                // A loop count above zero means the song has wrapped back to its start, so that
                // frame is not kept.
                if (info.loop_count > 0) break;
                // The buffer holds signed 16-bit stereo, 4 bytes per frame.
                keep(render, static_cast<const std::int16_t*>(info.buffer), info.buffer_size / 4);
            }
            render.ok = true;
            xmp_end_player(context);
        }
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return render;
}

// The caller picks windows so every index stays inside samples; each window's RMS is over both
// channels' 3200 values together. A trailing partial window is never read. For example, 30 s of
// audio gives 600 windows.
std::vector<double> envelope(const std::vector<std::int16_t>& samples, std::size_t windows) {
    std::vector<double> levels(windows, 0.0);
    for (std::size_t w = 0; w < windows; ++w) {
        double sum = 0.0;
        for (std::size_t i = w * windowFrames * 2; i < (w + 1) * windowFrames * 2; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        levels[w] = std::sqrt(sum / (2.0 * windowFrames));
    }
    return levels;
}

// Pearson correlation; 1 for two constant envelopes that are equal (both silent), 0 otherwise.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    // a and b must be the same length; the caller passes two envelopes with the same window count.
    const double n = static_cast<double>(a.size());
    double meanA = 0.0, meanB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        meanA += a[i] / n;
        meanB += b[i] / n;
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    // With zero windows, both sums and both means stay 0, so the result is 1.
    if (aa == 0.0 || bb == 0.0) return aa == bb && meanA == meanB ? 1.0 : 0.0;
    return ab / std::sqrt(aa * bb);
}

// Arguments that are not folders are taken as files whatever their extension. Folders are scanned
// one level deep, with the extension lowercased so .XM and .Mod also match.
std::vector<std::string> moduleFiles(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (!fs::is_directory(path)) {
            files.push_back(path.string());
            continue;
        }
        for (const auto& entry : fs::directory_iterator(path)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".mod" || extension == ".xm") files.push_back(entry.path().string());
        }
    }
    // The whole list is sorted, so files from several arguments are interleaved by path.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> files = moduleFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "usage: libxmp_agreement FILE-OR-FOLDER...\n");
        // Exit status 2 marks a usage error with no files to compare.
        return 2;
    }
    std::printf("%-48s %8s %8s %7s %6s\n", "file", "ours s", "xmp s", "diff s", "corr");
    int agreeing = 0;
    int compared = 0;
    for (const std::string& path : files) {
        const Render ours = renderOurs(path);
        const Render xmp = renderLibxmp(path);
        const std::string name = fs::path(path).filename().string();
        if (!ours.ok || !xmp.ok) {
            std::printf("%-48.48s  cannot be rendered by:%s%s\n", name.c_str(), ours.ok ? "" : " ours",
                        xmp.ok ? "" : " libxmp");
            // A file either player fails on still counts toward the total but never as agreeing.
            ++compared;
            continue;
        }
        const double oursSeconds = static_cast<double>(ours.frames) / rate;
        const double xmpSeconds = static_cast<double>(xmp.frames) / rate;
        // Windows are limited to the shorter kept start, so a song shorter than 30 s in either
        // render is compared only over the common part.
        const std::size_t windows = std::min(ours.start.size(), xmp.start.size()) / (2 * windowFrames);
        const double r = correlation(envelope(ours.start, windows), envelope(xmp.start, windows));
        // Both tests must hold: lengths within 1 s and envelope correlation of at least 0.9.
        const bool agree = std::fabs(oursSeconds - xmpSeconds) <= lengthTolerance && r >= correlationGoal;
        agreeing += agree;
        ++compared;
        std::printf("%-48.48s %8.2f %8.2f %7.2f %6.3f%s\n", name.c_str(), oursSeconds, xmpSeconds,
                    oursSeconds - xmpSeconds, r, agree ? "" : "  differs");
        std::fflush(stdout);
    }
    // compared is at least 1 here, since every file listed increments it and the list is not
    // empty.
    const double share = static_cast<double>(agreeing) / compared;
    std::printf(
        "\nAgree (length within %.0f s, envelope correlation %.1f or more): %d of %d = %.0f%% (goal %.0f%%): "
        "%s\n",
        lengthTolerance, correlationGoal, agreeing, compared, 100.0 * share, 100.0 * agreementGoal,
        share >= agreementGoal ? "met" : "NOT met");
    return 0;
}
