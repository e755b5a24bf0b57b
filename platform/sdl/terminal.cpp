// The terminal test for progress lines over POSIX isatty.
#include <unistd.h>

#include "platform/progress_line.h"

namespace platform {

bool stderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace platform
