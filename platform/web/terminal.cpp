// A page's stderr is its console, never a terminal: progress comes as whole lines.
#include "platform/progress_line.h"

namespace platform {

bool stderrIsTerminal() {
    return false;
}

} // namespace platform
