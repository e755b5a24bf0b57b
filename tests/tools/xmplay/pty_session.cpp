// A program on a pseudo-terminal, for xmplay's terminal tests.
#include "tests/tools/xmplay/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace {

// Bounds how long waitFor, type and finish wait before they give up.
constexpr auto patience = std::chrono::seconds(10);

} // namespace

PtySession::PtySession(const std::string& program, std::vector<std::string> args,
                       std::vector<std::string> environment, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // forkpty makes the pseudo-terminal with this window size; the parent keeps the master side
    // and the child's pid.
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        for (std::string& assignment : environment)
            putenv(assignment.data());
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // execv does not search PATH, so program must be a path; _exit with 127 ends a child whose
        // exec failed without running the test process's exit handlers.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

PtySession::~PtySession() {
    // Kills a child still running and reaps it, so no zombie is left behind.
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        waitpid(child, &exitStatus, 0);
    }
    if (master >= 0) close(master);
}

bool PtySession::readSome(int milliseconds) {
    if (master < 0) return false;
    pollfd readable{master, POLLIN, 0};
    // Waits at most the given time; a timeout, a poll error or a read of zero or less all return
    // false without touching output.
    if (poll(&readable, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// Returns the offset just past the match, so a caller can pass it as from for the next wait;
// returns npos on timeout or once the program has ended without writing the text.
std::size_t PtySession::waitFor(const std::string& text, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::size_t found = output.find(text, std::min(from, output.size()));
        if (found != std::string::npos) return found + text.size();
        if (readSome(20)) continue;
        if (ended || std::chrono::steady_clock::now() >= deadline) return std::string::npos;
        // After the child exits, whatever it wrote is drained so the next pass of the loop can
        // still find the text before returning npos.
        if (waitpid(child, &exitStatus, WNOHANG) == child) {
            ended = true;
            while (readSome(0)) {
            }
        }
    }
}

bool PtySession::type(const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        termios settings{};
        // Writes only once the program has turned canonical mode off, because until then the line
        // discipline would hold the keys until a newline.
        if (tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) == 0) {
            return write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
        }
        // Keeps draining output while waiting, so a program writing to a full terminal is not
        // blocked.
        readSome(10);
    }
    return false;
}

void PtySession::resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size); // the terminal's foreground group gets SIGWINCH
}

bool PtySession::finish() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // Reading while waiting keeps a program that writes at exit from blocking on a full
        // terminal.
        readSome(10);
        if (waitpid(child, &exitStatus, WNOHANG) == child) ended = true;
    }
    // On timeout, the child is killed and reaped, and false is returned.
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &exitStatus, 0);
        ended = true;
        return false;
    }
    // What the program wrote just before it ended may still sit in the terminal.
    while (readSome(0)) {
    }
    termios settings{};
    tcgetattr(master, &settings);
    // Records the terminal's local-mode flags as the program left them.
    flags = settings.c_lflag;
    return true;
}
