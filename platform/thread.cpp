// Threads over std::thread, each raised by its backend to the highest priority granted.
#include "platform/thread.h"

#include <system_error>

#include "platform/thread_priority.h"

namespace platform {

bool startThread(Thread& thread, int (*routine)(void*), void* argument) {
    try {
        thread.handle = std::thread([routine, argument] {
            raiseThreadPriority();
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

} // namespace platform
