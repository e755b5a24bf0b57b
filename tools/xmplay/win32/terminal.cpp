// xmplay's terminal on the Windows console: key events read without waiting or echo, and the
// console's own escape handling for the full-screen view.
#include "tools/xmplay/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The input mode to put back, and whether it was changed; the view's screen buffer while it is up.
DWORD savedMode = 0;
bool modeSaved = false;
HANDLE viewBuffer = INVALID_HANDLE_VALUE;
HANDLE shownBefore = INVALID_HANDLE_VALUE;

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

void installRestoreHook() {
    static bool installed = false;
    if (!installed) {
        std::atexit(restoreTerminal);
        installed = true;
    }
}

void leave() {
    if (viewBuffer != INVALID_HANDLE_VALUE) {
        SetConsoleActiveScreenBuffer(shownBefore);
        CloseHandle(viewBuffer);
        viewBuffer = INVALID_HANDLE_VALUE;
    }
}

// The command of a key the console reports by its virtual-key code rather than a character.
bool virtualKey(WORD key, KeyPress& press) {
    switch (key) {
    case VK_LEFT:
        press.command = Command::SeekBack;
        return true;
    case VK_RIGHT:
        press.command = Command::SeekForward;
        return true;
    case VK_UP:
        press.command = Command::OrderForward;
        return true;
    case VK_DOWN:
        press.command = Command::OrderBack;
        return true;
    case VK_ESCAPE:
        press.command = Command::Quit;
        return true;
    default:
        return false;
    }
}

} // namespace

void restoreTerminal() {
    leave();
    if (modeSaved) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode);
        modeSaved = false;
    }
}

RawTerminal::RawTerminal() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(input, &savedMode) == 0) return;
    modeSaved = true;
    installRestoreHook();
    // Ctrl-C keeps ending the program: processed input stays on.
    raw = SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) != 0;
}

RawTerminal::~RawTerminal() {
    if (modeSaved) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode);
        modeSaved = false;
    }
}

std::vector<KeyPress> RawTerminal::readKeys() {
    std::vector<KeyPress> presses;
    if (!raw) return presses;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // The handle is signalled while input waits; asking also makes a console on a Unix terminal
    // (Wine's) take in what was typed there.
    if (WaitForSingleObject(input, 0) != WAIT_OBJECT_0) return presses;
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input, &waiting) != 0 && waiting > 0) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (ReadConsoleInputA(input, &record, 1, &read) == 0 || read == 0) break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        KeyPress press;
        if (virtualKey(record.Event.KeyEvent.wVirtualKeyCode, press)) {
            presses.push_back(press);
            continue;
        }
        const auto character = static_cast<std::uint8_t>(record.Event.KeyEvent.uChar.AsciiChar);
        for (const KeyPress& decoded : decodeKeys(std::span<const std::uint8_t>(&character, 1)))
            presses.push_back(decoded);
    }
    return presses;
}

void RawTerminal::waitForKey(std::uint32_t milliseconds) {
    if (!raw) {
        Sleep(milliseconds);
        return;
    }
    WaitForSingleObject(GetStdHandle(STD_INPUT_HANDLE), milliseconds);
}

// The view gets a console screen buffer of its own, which the console shows instead of the one
// the program was started in; the old one comes back untouched.
FullScreen::FullScreen() {
    installRestoreHook();
    shownBefore = GetStdHandle(STD_OUTPUT_HANDLE);
    viewBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (viewBuffer == INVALID_HANDLE_VALUE) return;
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    SetConsoleCursorInfo(viewBuffer, &cursor);
    SetConsoleActiveScreenBuffer(viewBuffer);
}

FullScreen::~FullScreen() {
    leave();
}

// Every line is written whole, blanks included, so nothing stale stays and no clearing is needed.
void FullScreen::draw(std::ostream&, const std::vector<std::string>& lines, int columns, bool) {
    if (viewBuffer == INVALID_HANDLE_VALUE) return;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        std::string line = lines[row];
        line.resize(static_cast<std::size_t>(columns), ' ');
        DWORD written = 0;
        WriteConsoleOutputCharacterA(viewBuffer, line.data(), static_cast<DWORD>(line.size()),
                                     COORD{0, static_cast<SHORT>(row)}, &written);
    }
}

bool isTerminal(int fd) {
    DWORD mode = 0;
    HANDLE handle = handleOf(fd);
    if (GetConsoleMode(handle, &mode) == 0) return false;
    // The status line and the view redraw themselves with escapes: let the console read them.
    SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

TerminalSize terminalSize(int fd) {
    TerminalSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handleOf(fd), &info) == 0) return size;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns > 0) size.columns = columns;
    if (rows > 0) size.rows = rows;
    return size;
}

void useBinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}
