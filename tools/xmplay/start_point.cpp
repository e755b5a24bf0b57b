// Finding the frame each file starts at.
#include "tools/xmplay/start_point.h"

#include <cmath>

#include "tools/xmplay/sound_choices.h"
#include "tools/xmplay/status_line.h"

PlayerHandle playerAtStart(const TxmModule* module, const XmplayOptions& options, std::int64_t& frame,
                           std::string& reason) {
    frame = 0;
    PlayerHandle player = makePlayer(module, options.rate, options.loops);
    if (!player) {
        reason = "the song cannot be started";
        return nullptr;
    }
    // The tempo decides where a time falls in the song: the sound is set before any seek.
    applySound(player.get(), options.sound);
    // A player not yet on a device seeks exactly, and says exactly where it is.
    if (options.startOrder >= 0) {
        TxmModuleInfo info{};
        txmGetModuleInfo(module, &info);
        TxmPosition at{};
        if (options.startOrder >= info.orders) {
            reason = "--start-order " + std::to_string(options.startOrder) + ": the song has " +
                     std::to_string(info.orders) + " order entries (0 to " + std::to_string(info.orders - 1) +
                     ")";
            return nullptr;
        }
        if (txmSeekOrder(player.get(), options.startOrder) != TxmOk ||
            txmGetPosition(player.get(), &at) != TxmOk) {
            reason =
                "--start-order " + std::to_string(options.startOrder) + ": the song never plays that entry";
            return nullptr;
        }
        frame = at.frame;
    } else if (options.startSeconds > 0.0) {
        const auto wanted = static_cast<std::int64_t>(std::llround(options.startSeconds * options.rate));
        if (txmSeekFrame(player.get(), wanted) != TxmOk) {
            reason = "--start " + formatTime(options.startSeconds) + " is past the song's end";
            return nullptr;
        }
        frame = wanted;
    }
    return player;
}
