// The terminal test for progress lines: stderr is a console when the console takes a mode for it.
#include <windows.h>

#include "platform/progress_line.h"

namespace platform {

bool stderrIsTerminal() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0)
        return false;
    // The line is redrawn with \r and the erase-to-end escape: let the console read escapes.
    SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

} // namespace platform
