// Process end on the SDL backend: exit, and the quick_exit a lost X display ends with.
#include "platform/process_end.h"

#include <cstdlib>

namespace platform {

bool callAtProcessEnd(void (*handler)()) {
    return std::atexit(handler) == 0 && std::at_quick_exit(handler) == 0;
}

} // namespace platform
