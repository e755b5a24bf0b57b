// Tick count from GetTickCount, or from a clock a caller installed.
#include "platform/clock.h"

#include <windows.h>

namespace platform {
namespace {

std::uint32_t systemTicks() {
    return GetTickCount();
}

TickSource activeSource = systemTicks;

} // namespace

std::uint32_t tickCount() {
    return activeSource();
}

void setTickSource(TickSource source) {
    activeSource = source != nullptr ? source : systemTicks;
}

} // namespace platform
