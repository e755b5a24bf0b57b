// What xmplay says as it loads a file to play or render.
#include "tools/xmplay/load_report.h"

#include <sstream>

#include "tools/xmplay/channel_list.h"

namespace {

// The listed channels at or past `channels`.
std::vector<std::int32_t> missingChannels(const std::vector<std::int32_t>& listed, std::int32_t channels) {
    std::vector<std::int32_t> missing;
    for (const std::int32_t channel : listed)
        if (channel >= channels) missing.push_back(channel);
    return missing;
}

std::string channelsWarning(const std::string& path, const char* option, const std::vector<std::int32_t>& missing,
                            std::int32_t channels) {
    return "xmplay: " + path + ": warning: " + option + " names " + (missing.size() > 1 ? "channels " : "channel ") +
           channelListText(missing) + ", but the module has " + std::to_string(channels) +
           (channels == 1 ? " channel" : " channels");
}

} // namespace

LoadedSong loadForPlay(const std::string& path, const XmplayOptions& options, std::ostream& err,
                       std::vector<std::string>* said) {
    std::ostringstream loading;
    LoadedSong song = loadSongFile(path, loading);
    std::vector<std::string> lines;
    std::istringstream loaded(loading.str());
    for (std::string line; std::getline(loaded, line);)
        lines.push_back(line);
    if (song) {
        TxmSongInfo info{};
        txmGetSongInfo(song.get(), &info);
        if (const auto muted = missingChannels(options.mutedChannels, info.channels); !muted.empty())
            lines.push_back(channelsWarning(path, "--mute-channels", muted, info.channels));
        if (const auto solo = missingChannels(options.soloChannels, info.channels); !solo.empty())
            lines.push_back(channelsWarning(path, "--solo", solo, info.channels));
    }
    for (const std::string& line : lines)
        err << line << "\n";
    if (said) said->insert(said->end(), lines.begin(), lines.end());
    return song;
}
