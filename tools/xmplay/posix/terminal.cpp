// xmplay's terminal over termios and ANSI escapes.
#include "tools/xmplay/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/thread.h"

namespace {

// Signals that end the program, crashes included: the terminal is put back before they take effect.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// These two are written as a pair: leaveScreen undoes what enterScreen set up.
constexpr char enterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char leaveScreen[] = "\x1b[?25h\x1b[?1049l";

// What to put back; read by the signal handler, so plain static state.
termios savedSettings{};
// These are sig_atomic_t so the signal handler can test and clear them. Clearing them also makes a
// second restoreTerminal do nothing.
volatile std::sig_atomic_t settingsSaved = 0;
volatile std::sig_atomic_t screenEntered = 0;

// Puts the terminal back, then restores the default action and raises the signal again, so the
// process still ends with that signal's usual effect.
void restoreOnSignal(int signal) {
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installRestoreHooks() {
    // Runs only once. The atexit hook and the signal handlers both call restoreTerminal, and the
    // flags keep its work from being done twice.
    static bool installed = false;
    if (installed) return;
    std::atexit(restoreTerminal);
    for (const int signal : endingSignals)
        std::signal(signal, restoreOnSignal);
    installed = true;
}

void writeAll(const char* text, std::size_t size) {
    // Loops over partial writes and gives up, without retrying, on an error or a zero-byte write.
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, size);
        if (written <= 0) return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

void restoreTerminal() {
    if (screenEntered) {
        writeAll(leaveScreen, sizeof leaveScreen - 1);
        screenEntered = 0;
    }
    if (settingsSaved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        settingsSaved = 0;
    }
}

RawTerminal::RawTerminal() {
    // When standard input is not a terminal, or its settings cannot be read, nothing is changed or
    // saved.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedSettings) != 0) return;
    termios settings = savedSettings;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // VMIN and VTIME of 0 make read return at once with whatever is waiting, possibly nothing, so
    // readKeys never blocks.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // The hooks go in before settingsSaved is set, so a signal arriving once the flag is up finds
    // its handler in place.
    installRestoreHooks();
    settingsSaved = 1;
    raw = tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

RawTerminal::~RawTerminal() {
    if (settingsSaved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        settingsSaved = 0;
    }
}

std::vector<KeyPress> RawTerminal::readKeys() {
    if (!raw) return {};
    // Arrow and function keys arrive as Escape followed by more bytes in the same read.
    std::uint8_t bytes[64];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) return {};
    return decodeKeys(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)));
}

void RawTerminal::waitForKey(std::uint32_t milliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A terminal that hung up is always ready, and would be read in a busy loop.
    if (!raw || poll(&input, 1, static_cast<int>(milliseconds)) < 0 ||
        (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        platform::sleepMilliseconds(milliseconds);
}

FullScreen::FullScreen() {
    installRestoreHooks();
    screenEntered = 1;
    writeAll(enterScreen, sizeof enterScreen - 1);
}

FullScreen::~FullScreen() {
    if (screenEntered) {
        writeAll(leaveScreen, sizeof leaveScreen - 1);
        screenEntered = 0;
    }
}

void FullScreen::draw(std::ostream& out, const std::vector<std::string>& lines, int, bool clear) {
    // Without `clear`, the cursor goes home and the old frame is overwritten. The
    // erase-to-end-of-line after each line removes what a longer earlier line left. The int
    // argument is not used here.
    std::string frame = clear ? "\x1b[2J\x1b[H" : "\x1b[H";
    for (std::size_t i = 0; i < lines.size(); ++i)
        frame += lines[i] + "\x1b[K" + (i + 1 < lines.size() ? "\r\n" : "");
    out << frame << std::flush;
}

bool isTerminal(int fd) {
    return isatty(fd) == 1;
}

TerminalSize terminalSize(int fd) {
    TerminalSize size;
    winsize window{};
    if (ioctl(fd, TIOCGWINSZ, &window) == 0) {
        // A failed ioctl or a zero width or height leaves TerminalSize's own defaults.
        if (window.ws_col > 0) size.columns = window.ws_col;
        if (window.ws_row > 0) size.rows = window.ws_row;
    }
    return size;
}

// Does nothing here, since standard output on POSIX has no text mode to switch off.
void useBinaryStandardOutput() {}
