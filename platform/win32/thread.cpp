// Thread priority THREAD_PRIORITY_TIME_CRITICAL, and Sleep for the waits.
#include <windows.h>

#include "platform/thread.h"
#include "platform/thread_priority.h"

namespace platform {

void raiseThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

} // namespace platform
