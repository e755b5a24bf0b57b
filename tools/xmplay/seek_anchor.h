// Where a seek key counts from. What is heard lags a seek by the output's latency, so a burst of
// presses counted from the frame heard would move once: each counts from the previous target instead
// (plus the time played since), until every seek made must have been heard.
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

    // A seek was made to the frame or the order entry at `nowMilliseconds`.
    void seekedToFrame(std::int64_t frame, std::int64_t nowMilliseconds);
    void seekedToOrder(std::int32_t order, std::int64_t nowMilliseconds);

    // Time passes, paused or playing: the target is let go once the song has played long enough
    // since the last seek for it to be heard.
    void tick(bool paused, std::int64_t nowMilliseconds);

    // Where the last frame seek has got to while it may not be heard yet, for the time on screen.
    std::optional<std::int64_t> pendingFrame() const;

  private:
    enum class Target { None, Frame, Order };
    std::int32_t rate;
    Target target = Target::None;
    std::int64_t frame = 0;
    std::int32_t order = 0;
    std::int64_t playedMilliseconds = 0; // since the seek, pauses left out
    std::int64_t lastMilliseconds = 0;
};
