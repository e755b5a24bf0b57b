// xmplay's terminal on the Windows console: key events read without waiting or echo, and the
// console's own escape handling for the full-screen view.
#include "tools/xmplay/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char enterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char leaveScreen[] = "\x1b[?25h\x1b[?1049l";

// The input mode to put back, and whether it was changed; whether the alternate screen is up.
DWORD savedMode = 0;
bool modeSaved = false;
bool screenEntered = false;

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

void writeConsole(const char* text, DWORD size) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size, &written, nullptr);
}

void leave() {
    if (screenEntered) {
        writeConsole(leaveScreen, sizeof leaveScreen - 1);
        screenEntered = false;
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

FullScreen::FullScreen() {
    installRestoreHook();
    screenEntered = true;
    writeConsole(enterScreen, sizeof enterScreen - 1);
}

FullScreen::~FullScreen() {
    leave();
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
