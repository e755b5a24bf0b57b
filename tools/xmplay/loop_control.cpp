// The end of a live playback and the looping key.
#include "tools/xmplay/loop_control.h"

#include <algorithm>
#include <limits>

namespace {

// The library works out lengths of at most this many passes.
constexpr std::int32_t mostPasses = 1000;
// The largest int64, standing for an end that is unknown or never reached; no real frame compares
// at or past it.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

} // namespace

LoopControl::LoopControl(std::function<std::int64_t(std::int32_t)> passesLength, std::int32_t loops,
                         std::int64_t endFrame)
    : passesLength(std::move(passesLength)), passesAsked(loops), endless(loops == 0), loopOn(loops == 0),
      stopFrame(endFrame) {}

std::int64_t LoopControl::passesEnd(std::int32_t passes) {
    // Fills `ends` lazily, one pass count at a time: `passesEnd(3)` on an empty cache calls
    // `passesLength` for 1, 2 and 3, and a negative answer is stored as `never`. `passes` must be
    // at least 1.
    while (static_cast<std::int32_t>(ends.size()) < passes) {
        const std::int64_t frames = passesLength(static_cast<std::int32_t>(ends.size()) + 1);
        ends.push_back(frames < 0 ? never : frames);
    }
    return ends[static_cast<std::size_t>(passes - 1)];
}

std::int64_t LoopControl::passEndAfter(std::int64_t frame) {
    for (std::int32_t passes = 1; passes <= mostPasses; ++passes) {
        const std::int64_t end = passesEnd(passes);
        // A pass of no length (an empty song) ends there.
        if (end > frame || end == never || (passes > 1 && end == passesEnd(passes - 1))) return end;
    }
    return never;
}

void LoopControl::toggle(std::int64_t heardFrame) {
    loopOn = !loopOn;
    // Only an endless song needs a stored end; a song with a count of passes is ended by the
    // library itself.
    if (!loopOn && endless) passesFrame = passEndAfter(heardFrame);
}

LoopControl::Step LoopControl::step(const TxmPosition& heard) {
    // --seconds takes precedence over everything else.
    if (heard.frame >= stopFrame) return Step::End;
    if (endless) return !loopOn && heard.frame >= passesFrame ? Step::End : Step::Play;
    if (!heard.ended) {
        restarted = false;
        return Step::Play;
    }
    // After a restart, positions that are still marked ended are ignored until one that is not
    // ended arrives, so a single end of the song gives only one Restart.
    if (restarted) return Step::Play;
    restarted = loopOn;
    return loopOn ? Step::Restart : Step::End;
}

bool LoopControl::endsBefore(std::int64_t frame) {
    return frame >= stopFrame || (endless && !loopOn && frame >= passesFrame);
}

std::int64_t LoopControl::shownEnd(std::int64_t heardFrame) {
    std::int64_t end = never;
    // Without endless play, the end shown is that of the asked passes whether looping is on or
    // not; the result is always capped at the --seconds frame.
    if (!endless) {
        end = passesEnd(passesAsked);
    } else {
        end = loopOn ? passEndAfter(heardFrame) : passesFrame;
    }
    return std::min(end, stopFrame);
}
