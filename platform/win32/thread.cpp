// Threads over std::thread, each raised to THREAD_PRIORITY_TIME_CRITICAL; Sleep for the waits.
#include "platform/thread.h"

#include <windows.h>

#include <system_error>

namespace platform {

bool startThread(Thread& thread, int (*routine)(void*), void* argument) {
    try {
        thread.handle = std::thread([routine, argument] {
            // A refusal leaves the thread at normal priority, which still plays.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
            routine(argument);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void joinThread(Thread& thread) {
    if (thread.handle.joinable()) {
        thread.handle.join();
    }
}

bool threadRunning(const Thread& thread) {
    return thread.handle.joinable();
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

} // namespace platform
