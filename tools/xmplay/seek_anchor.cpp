// Counting seek keys from the previous seek's target.
#include "tools/xmplay/seek_anchor.h"

#include <cstdlib>

namespace {

// Far longer than any output's latency: a target still unheard by then never will be (the device
// stalled or the song moved on by itself), and keys count from what is heard again.
constexpr std::int64_t giveUpMilliseconds = 2000;
// A frame target is heard once the position is at it or up to a second past it, and away from where
// the sound before the seek would be by now (that sound goes on until the seek arrives, and it may
// pass the target of a burst going back).
constexpr std::int64_t heardWindowSeconds = 1;
constexpr std::int64_t oldSoundMilliseconds = 200;

} // namespace

std::int64_t SeekAnchor::frameBase(const TxmPosition& heard) const {
    return target == Target::Frame ? frame : heard.frame;
}

std::int32_t SeekAnchor::orderBase(const TxmPosition& heard) const {
    return target == Target::Order ? order : heard.order;
}

void SeekAnchor::seekedToFrame(std::int64_t to, const TxmPosition& heard, std::int64_t nowMilliseconds) {
    target = Target::Frame;
    frame = to;
    heardAtSeek = heard.frame;
    playedMilliseconds = 0;
    lastMilliseconds = nowMilliseconds;
}

void SeekAnchor::seekedToOrder(std::int32_t to, std::int64_t nowMilliseconds) {
    target = Target::Order;
    order = to;
    playedMilliseconds = 0;
    lastMilliseconds = nowMilliseconds;
}

void SeekAnchor::heard(const TxmPosition& heard, bool paused, std::int64_t nowMilliseconds) {
    if (target == Target::None) return;
    if (!paused) playedMilliseconds += nowMilliseconds - lastMilliseconds;
    lastMilliseconds = nowMilliseconds;
    const std::int64_t oldSound = heardAtSeek + playedMilliseconds * rate / 1000;
    const bool fromBefore = std::llabs(heard.frame - oldSound) <= oldSoundMilliseconds * rate / 1000;
    const bool arrived = target == Target::Frame ? heard.frame >= frame &&
                                                       heard.frame < frame + heardWindowSeconds * rate && !fromBefore
                                                 : heard.order == order;
    if (arrived || playedMilliseconds > giveUpMilliseconds) target = Target::None;
}

std::optional<std::int64_t> SeekAnchor::pendingFrame() const {
    if (target != Target::Frame) return std::nullopt;
    return frame;
}
