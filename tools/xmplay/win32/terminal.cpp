// Raw keyboard input for xmplay on the Windows console: key events read without waiting or echo.
#include "tools/xmplay/terminal.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

namespace {

// The input mode to put back, and whether it was changed.
DWORD savedMode = 0;
bool modeSaved = false;

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

void restoreTerminal() {
    if (modeSaved) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode);
        modeSaved = false;
    }
}

RawTerminal::RawTerminal() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(input, &savedMode) == 0) return;
    modeSaved = true;
    static bool hookInstalled = false;
    if (!hookInstalled) {
        std::atexit(restoreTerminal);
        hookInstalled = true;
    }
    // Ctrl-C keeps ending the program: processed input stays on.
    raw = SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) != 0;
}

RawTerminal::~RawTerminal() {
    restoreTerminal();
}

bool RawTerminal::quitPressed() {
    if (!raw) return false;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    bool quit = false;
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input, &waiting) != 0 && waiting > 0) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (ReadConsoleInputA(input, &record, 1, &read) == 0 || read == 0) break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        if (key == VK_ESCAPE || key == 'Q') quit = true;
    }
    return quit;
}

bool isTerminal(int fd) {
    DWORD mode = 0;
    HANDLE handle = handleOf(fd);
    if (GetConsoleMode(handle, &mode) == 0) return false;
    // The status line redraws itself with \r and the erase-to-end escape: let the console read escapes.
    SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

int terminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handleOf(fd), &info) == 0) return 80;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}
