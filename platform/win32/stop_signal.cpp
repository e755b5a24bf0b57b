// Stop requests on Windows: the console's Ctrl-C, Ctrl-Break and close events leave the note the POSIX
// signals leave elsewhere, under the C runtime's numbers for them.
#include "platform/stop_signal.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<int> firstStopSignal{0};

// Called on a thread of its own. After a close, log-off or shut-down the system ends the process once this
// returns, so it waits for the program to end through its own shut-down (the system's time limit still
// holds).
BOOL WINAPI noteConsoleEvent(DWORD event) {
    int signal = SIGTERM;
    if (event == CTRL_C_EVENT) signal = SIGINT;
    if (event == CTRL_BREAK_EVENT) signal = SIGBREAK;
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, signal);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

void catchStopSignals() {
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

int stopSignal() {
    return firstStopSignal.load();
}

} // namespace platform
