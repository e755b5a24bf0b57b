// Loading modules for xmplay through the library.
#include "tools/xmplay/loaded_song.h"

#include <filesystem>

#include "tools/xmplay/xmplay.h"

LoadedSong loadSongFile(const std::string& path, std::ostream& err) {
    TxmModule* song = nullptr;
    char error[512] = "";
    if (txmLoadFile(path.c_str(), &song, error, sizeof error) != TxmOk) {
        // `fail` adds the "xmplay: " prefix, giving "xmplay: PATH: reason", and the empty handle
        // tells the caller that the load failed.
        fail(err, path + ": " + error);
        return nullptr;
    }
    // Warnings are indexed from 0 up to the library's count, and each one is written on its own
    // line.
    for (std::int32_t w = 0; w < txmWarningCount(song); ++w)
        err << "xmplay: " << path << ": warning: " << txmWarningText(song, w, nullptr) << "\n";
    return LoadedSong(song);
}

PlayerHandle makePlayer(const TxmModule* module, std::int32_t rate, std::int32_t loops) {
    // The pointer starts null and the library's result is not checked, so when no player is set
    // the returned handle is empty.
    TxmPlayer* player = nullptr;
    txmCreatePlayer(module, rate, loops, &player);
    return PlayerHandle(player);
}

void applyChoices(TxmPlayer* player, double gainDecibels, std::span<const std::int32_t> muted,
                  std::span<const std::int32_t> solo) {
    // The gain is set first, then each muted channel, then each soloed channel, with the flag set
    // to 1 each time.
    txmSetGain(player, gainDecibels);
    for (const std::int32_t channel : muted)
        txmSetChannelMuted(player, channel, 1);
    for (const std::int32_t channel : solo)
        txmSetChannelSolo(player, channel, 1);
}

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Returning `exitFailure` lets a caller write `return fail(err, ...)` as its exit code.
int fail(std::ostream& err, const std::string& message) {
    err << "xmplay: " << message << "\n";
    return exitFailure;
}
