// Threads at the highest priority the system grants, and millisecond sleeps.
#pragma once

#include <cstdint>
#include <thread>

namespace platform {

struct Thread {
    std::thread handle;
};

// Starts routine(argument) on a new thread that first raises its own priority as far as the
// system allows (best effort: refused unprivileged). False when no thread could be made.
bool startThread(Thread& thread, int (*routine)(void*), void* argument);

// Waits for the thread to end; nothing when none runs.
void joinThread(Thread& thread);

bool threadRunning(const Thread& thread);

void sleepMilliseconds(std::uint32_t milliseconds);

} // namespace platform
