// When a file's live playback ends, and whether its song repeats: its --loops passes (0 for ever),
// --seconds, and the key that turns looping of the song playing on and off.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tarnwick/xm.h"

class LoopControl {
  public:
    // `passesLength(k)`: the frames of the song's first k passes (k from 1), or -1 when unknown.
    // `loops`: the passes the song was started with (0: for ever). `endFrame`: the frame at which
    // --seconds stops it, wherever it is.
    LoopControl(std::function<std::int64_t(std::int32_t)> passesLength, std::int32_t loops,
                std::int64_t endFrame);

    bool looping() const { return loopOn; }
    // The key: looping on, or off with the song ending at the end of the pass heard (or of its
    // --loops passes, whichever is later).
    void toggle(std::int64_t heardFrame);

    enum class Step {
        Play,
        Restart, // the song ended while looping: from its start again
        End
    };
    Step step(const TxmPosition& heard);

    // Whether a seek to the frame goes past where the playback ends.
    bool endsBefore(std::int64_t frame);
    // The end to show after the time: the end of the playback, or while looping the end of the pass heard.
    std::int64_t shownEnd(std::int64_t heardFrame);

  private:
    std::int64_t passesEnd(std::int32_t passes);
    // The end of the pass that holds the frame.
    std::int64_t passEndAfter(std::int64_t frame);

    std::function<std::int64_t(std::int32_t)> passesLength;
    std::vector<std::int64_t> ends; // ends[k - 1]: the end of the first k passes
    std::int32_t passesAsked;       // --loops
    bool endless;                   // started for ever: the library never ends it
    bool loopOn;
    std::int64_t stopFrame;       // --seconds
    std::int64_t passesFrame = 0; // endless and not looping: where it ends
    bool restarted = false;       // the end is still heard until the restart is
};
