// Tick count from performance.now(), or from a clock a caller installed.
#include "platform/clock.h"

#include <emscripten.h>

#include <cmath>

namespace platform {
namespace {

std::uint32_t pageTicks() {
    // Keeping the low 32 bits is the wrap the pacing is written for.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(emscripten_get_now())));
}

TickSource activeSource = pageTicks;

} // namespace

std::uint32_t tickCount() {
    return activeSource();
}

void setTickSource(TickSource source) {
    activeSource = source != nullptr ? source : pageTicks;
}

} // namespace platform
