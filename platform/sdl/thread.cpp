// Threads over std::thread, raised to time-critical priority through SDL where the system allows.
#include "platform/thread.h"

#include <SDL.h>

#include <chrono>
#include <system_error>

namespace platform {

bool startThread(Thread& thread, int (*routine)(void*), void* argument) {
    try {
        thread.handle = std::thread([routine, argument] {
            // Refused without privileges: the thread then runs at normal priority.
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
