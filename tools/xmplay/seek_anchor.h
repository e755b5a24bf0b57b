// Where a seek key counts from. What is heard lags a seek by the output's latency, so a burst of
// presses counted from the frame heard would move once: each counts from the previous target instead,
// until that target is heard.
#pragma once

#include <cstdint>
#include <optional>

#include "tarnwick/xm.h"

class SeekAnchor {
  public:
    // `rate`: the song's frames per second.
    explicit SeekAnchor(std::int32_t rate) : rate(rate) {}

    // The frame and the order entry the next seek counts from.
    std::int64_t frameBase(const TxmPosition& heard) const;
    std::int32_t orderBase(const TxmPosition& heard) const;

    // A seek was made to the frame or the order entry at `nowMilliseconds`, while `heard` was heard.
    void seekedToFrame(std::int64_t frame, const TxmPosition& heard, std::int64_t nowMilliseconds);
    void seekedToOrder(std::int32_t order, std::int64_t nowMilliseconds);

    // Follows what is heard: the target is let go once it is heard, or after long enough playing
    // (not paused) that it must have been.
    void heard(const TxmPosition& heard, bool paused, std::int64_t nowMilliseconds);

    // The target frame not heard yet, for the time on screen.
    std::optional<std::int64_t> pendingFrame() const;

  private:
    enum class Target { None, Frame, Order };
    std::int32_t rate;
    Target target = Target::None;
    std::int64_t frame = 0;
    std::int32_t order = 0;
    std::int64_t heardAtSeek = 0; // the frame heard when the seek was made
    std::int64_t playedMilliseconds = 0; // since the seek, pauses left out
    std::int64_t lastMilliseconds = 0;
};
