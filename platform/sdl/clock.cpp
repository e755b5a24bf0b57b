// Tick count from the monotonic clock, or from a clock a caller installed.
#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

std::uint32_t steadyTicks() {
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    // Keeping the low 32 bits is the wrap the pacing is written for.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(milliseconds));
}

TickSource activeSource = steadyTicks;

} // namespace

std::uint32_t tickCount() {
    return activeSource();
}

void setTickSource(TickSource source) {
    activeSource = source != nullptr ? source : steadyTicks;
}

} // namespace platform
