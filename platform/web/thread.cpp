// Threads in the browser build: none. A page served without cross-origin isolation has no shared memory,
// so no second thread can run our code; the page's sound runs in its audio worklet instead.
#include "platform/thread.h"

#include <emscripten.h>

#include "platform/error.h"

namespace platform {

bool startThread(Thread&, int (*)(void*), void*) {
    setLastError("a web page gives this program no threads");
    return false;
}

void joinThread(Thread&) {}

bool threadRunning(const Thread&) {
    return false;
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    // Nothing else can run meanwhile: the wait holds the page, so only short ones are asked for.
    const double until = emscripten_get_now() + milliseconds;
    while (emscripten_get_now() < until) {
    }
}

} // namespace platform
