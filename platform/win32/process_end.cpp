// Process end on the Win32 backend: only exit, as nothing here ends the process with quick_exit.
#include "platform/process_end.h"

#include <cstdlib>

namespace platform {

bool callAtProcessEnd(void (*handler)()) {
    return std::atexit(handler) == 0;
}

} // namespace platform
