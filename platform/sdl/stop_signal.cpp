// Stop signals over POSIX sigaction: the handler only records which signal came.
#include "platform/stop_signal.h"

#include <SDL.h>

#include <array>
#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t firstStopSignal = 0;

void noteStopSignal(int signal) {
    if (firstStopSignal == 0) firstStopSignal = signal;
}

} // namespace

void catchStopSignals() {
    for (const int signal : std::array{SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted reads and waits go on: the note is looked at where the program is ready to stop.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

int stopSignal() {
    return firstStopSignal;
}

void keepSdlOffSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

} // namespace platform
