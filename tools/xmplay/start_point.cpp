// Finding the frame each file starts at.
#include "tools/xmplay/start_point.h"

#include <cmath>

#include "tools/xmplay/status_line.h"

std::int64_t startFrame(TxmSong* song, const XmplayOptions& options, std::string& reason) {
    if (options.startOrder < 0 && options.startSeconds <= 0.0) return 0;
    // A silent pull-mode play finds the frame exactly, as the sound will reach it.
    if (txmStart(song, options.rate, TxmOutputPull, options.loops) != TxmOk) {
        reason = "the song cannot be started";
        return -1;
    }
    std::int64_t frame = -1;
    if (options.startOrder >= 0) {
        TxmSongInfo info{};
        txmGetSongInfo(song, &info);
        TxmPosition at{};
        if (options.startOrder >= info.orders) {
            reason = "--start-order " + std::to_string(options.startOrder) + ": the song has " +
                     std::to_string(info.orders) + " order entries (0 to " + std::to_string(info.orders - 1) +
                     ")";
        } else if (txmSeekOrder(song, options.startOrder) != TxmOk || txmGetPosition(song, &at) != TxmOk) {
            reason =
                "--start-order " + std::to_string(options.startOrder) + ": the song never plays that entry";
        } else {
            frame = at.frame;
        }
    } else {
        const auto wanted = static_cast<std::int64_t>(std::llround(options.startSeconds * options.rate));
        if (txmSeekFrame(song, wanted) == TxmOk) {
            frame = wanted;
        } else {
            reason = "--start " + formatTime(options.startSeconds) + " is past the song's end";
        }
    }
    txmStop(song);
    return frame;
}
