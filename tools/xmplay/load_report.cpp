// What xmplay says as it loads a file to play or render.
#include "tools/xmplay/load_report.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tools/xmplay/channel_list.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal_view.h"

namespace {

// The listed channels at or past `channels`.
std::vector<std::int32_t> missingChannels(const std::vector<std::int32_t>& listed, std::int32_t channels) {
    // Keeps the listed order and any repeats, so with `listed` {2, 9, 12} and 8 channels the
    // result is {9, 12}.
    std::vector<std::int32_t> missing;
    for (const std::int32_t channel : listed)
        if (channel >= channels) missing.push_back(channel);
    return missing;
}

// Chooses singular or plural from the counts: with missing {9, 12} and 8 channels the text reads
// "names channels …, but the module has 8 channels", and with one channel the module part reads "1
// channel".
std::string channelsWarning(const std::string& path, const char* option,
                            const std::vector<std::int32_t>& missing, std::int32_t channels) {
    return "xmplay: " + path + ": warning: " + option + " names " +
           (missing.size() > 1 ? "channels " : "channel ") + channelListText(missing) +
           ", but the module has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// -v: what the load found, in one line.
std::string loadDetails(const TxmModule* song, const std::string& path, std::int32_t rate,
                        double milliseconds) {
    TxmModuleInfo info{};
    txmGetModuleInfo(song, &info);
    std::int32_t samples = 0;
    // Instruments are numbered from 1; an instrument whose info cannot be read adds no samples to
    // the total.
    for (std::int32_t i = 1; i <= info.instruments; ++i) {
        TxmInstrumentInfo instrument{};
        if (txmGetInstrumentInfo(song, i, &instrument) == TxmOk) samples += instrument.samples;
    }
    std::int64_t frames = 0;
    // `frames` starts at 0, and dividing it by the rate gives the seconds shown as the length of a
    // pass.
    txmGetLength(song, rate, 1, &frames);
    std::error_code ignored;
    // The error_code form does not throw: a size that cannot be read is shown as 0 bytes.
    const auto bytes = std::filesystem::file_size(path, ignored);
    char format[16];
    // The high byte is the major number and the low byte the two-digit minor one, so 0x0104 prints
    // as "1.04".
    std::snprintf(format, sizeof format, "%d.%02d", info.formatVersion >> 8, info.formatVersion & 0xFF);
    char took[32];
    std::snprintf(took, sizeof took, "%.1f ms", milliseconds);
    return std::string("loaded XM ") + format + " (\"" + printableText(info.tracker) + "\"), " +
           std::to_string(info.channels) + " channels, " + std::to_string(info.orders) +
           " orders (restart at " + std::to_string(info.restartOrder) + "), " +
           std::to_string(info.patterns) + " patterns, " + std::to_string(info.instruments) +
           " instruments with " + std::to_string(samples) + " samples, " +
           (info.linearFrequencies ? "linear" : "Amiga") + " frequencies, speed " +
           std::to_string(info.defaultSpeed) + " at " + std::to_string(info.defaultBpm) + " BPM, " +
           formatTime(static_cast<double>(frames) / rate) + " a pass; " +
           std::to_string(ignored ? 0 : bytes) + " bytes read in " + took;
}

} // namespace

// The load's messages go to a string stream rather than straight to `err`, so they can be filtered
// with -q and copied into `said` before anything is written.
LoadedSong loadForPlay(const std::string& path, const XmplayOptions& options, std::ostream& err,
                       std::vector<std::string>* said) {
    std::ostringstream loading;
    // Only `loadSongFile` is timed; the channel checks and the details that follow are not part of
    // the milliseconds reported.
    const auto began = std::chrono::steady_clock::now();
    LoadedSong song = loadSongFile(path, loading);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    std::vector<std::string> lines;
    // Each line the load wrote becomes one entry, so it can be dropped or kept on its own.
    std::istringstream loaded(loading.str());
    for (std::string line; std::getline(loaded, line);)
        lines.push_back(line);
    // Channel checks and -v details need the module's info, so they happen only for a file that
    // loaded; a failed load still has its reason in `lines`.
    if (song) {
        TxmModuleInfo info{};
        txmGetModuleInfo(song.get(), &info);
        if (const auto muted = missingChannels(options.mutedChannels, info.channels); !muted.empty())
            lines.push_back(channelsWarning(path, "--mute-channels", muted, info.channels));
        if (const auto solo = missingChannels(options.soloChannels, info.channels); !solo.empty())
            lines.push_back(channelsWarning(path, "--solo", solo, info.channels));
        if (options.verbose)
            lines.push_back("xmplay: " + path + ": " +
                            loadDetails(song.get(), path, options.rate, milliseconds));
    }
    // -q: errors only.
    if (options.quiet)
        std::erase_if(lines, [&](const std::string& line) {
            return line.starts_with("xmplay: " + path + ": warning: ");
        });
    for (const std::string& line : lines)
        err << line << "\n";
    // `said` receives exactly the lines written to `err`, after filtering.
    if (said) said->insert(said->end(), lines.begin(), lines.end());
    return song;
}
