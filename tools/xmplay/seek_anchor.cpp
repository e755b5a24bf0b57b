// Counting seek keys from the previous seek's target.
#include "tools/xmplay/seek_anchor.h"

namespace {

// Longer than any output's latency (the ring and the audio system's buffer): by then every seek made
// is heard. The frames heard cannot tell which seek they come from (seeks of a burst arrive one
// after another, and two may share a target), so only time lets the target go.
constexpr std::int64_t heardAfterMilliseconds = 1000;

} // namespace

std::int64_t SeekAnchor::frameBase(const TxmPosition& heard) const {
    return pendingFrame().value_or(heard.frame);
}

std::int32_t SeekAnchor::orderBase(const TxmPosition& heard) const {
    return target == Target::Order ? order : heard.order;
}

void SeekAnchor::seekedToFrame(std::int64_t to, std::int64_t nowMilliseconds) {
    target = Target::Frame;
    frame = to;
    playedMilliseconds = 0;
    lastMilliseconds = nowMilliseconds;
}

void SeekAnchor::seekedToOrder(std::int32_t to, std::int64_t nowMilliseconds) {
    target = Target::Order;
    order = to;
    playedMilliseconds = 0;
    lastMilliseconds = nowMilliseconds;
}

void SeekAnchor::tick(bool paused, std::int64_t nowMilliseconds) {
    if (target == Target::None) return;
    if (!paused) playedMilliseconds += nowMilliseconds - lastMilliseconds;
    lastMilliseconds = nowMilliseconds;
    if (playedMilliseconds > heardAfterMilliseconds) target = Target::None;
}

std::optional<std::int64_t> SeekAnchor::pendingFrame() const {
    if (target != Target::Frame) return std::nullopt;
    return frame + playedMilliseconds * rate / 1000;
}
