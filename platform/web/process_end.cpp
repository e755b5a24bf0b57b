// Process end in the browser build: exit, which a program under Node reaches at its end.
#include "platform/process_end.h"

#include <cstdlib>

namespace platform {

bool callAtProcessEnd(void (*handler)()) {
    return std::atexit(handler) == 0;
}

} // namespace platform
