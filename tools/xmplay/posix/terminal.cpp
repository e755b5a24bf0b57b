// Raw keyboard input for xmplay over termios.
#include "tools/xmplay/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

constexpr unsigned char escapeKey = 27;
// Signals that end the program, crashes included: the terminal is put back before they take effect.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The settings to put back; read by the signal handler, so plain static state.
termios savedSettings{};
volatile std::sig_atomic_t settingsSaved = 0;

void restoreOnSignal(int signal) {
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void restoreTerminal() {
    if (settingsSaved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        settingsSaved = 0;
    }
}

RawTerminal::RawTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedSettings) != 0) return;
    termios settings = savedSettings;
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    settingsSaved = 1;
    static bool hooksInstalled = false;
    if (!hooksInstalled) {
        std::atexit(restoreTerminal);
        for (const int signal : endingSignals)
            std::signal(signal, restoreOnSignal);
        hooksInstalled = true;
    }
    raw = tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0;
}

RawTerminal::~RawTerminal() {
    restoreTerminal();
}

bool RawTerminal::quitPressed() {
    if (!raw) return false;
    unsigned char keys[16];
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    // Arrow and function keys arrive as Escape followed by more bytes in the same read.
    if (count == 1 && keys[0] == escapeKey) return true;
    for (ssize_t i = 0; i < count; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q') return true;
    }
    return false;
}

bool isTerminal(int fd) {
    return isatty(fd) == 1;
}

int terminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}
