// Thread priority through SDL, and sleeps through the C++ library.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/thread.h"
#include "platform/thread_priority.h"

namespace platform {

void raiseThreadPriority() {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
