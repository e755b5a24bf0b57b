// Programs started with posix_spawn and waited for with waitpid.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/error.h"

extern char** environ;

namespace platform {

const char searchPathSeparator = ':';
const char* const programSuffix = "";

// The error_code form of is_regular_file does not throw, so a missing or unreadable file just
// gives false. access then checks execute permission for the real user.
bool isRunnable(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(path, code) && access(path.c_str(), X_OK) == 0;
}

int runProgram(const std::vector<std::string>& arguments, std::string* stderrTail) {
    if (arguments.empty()) return -1;
    // posix_spawn takes non-const char pointers, so the arguments are copied, and the copies own
    // the buffers argv points into until the spawn returns.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; only the descriptor created by the dup2
    // onto stderr survives into the program.
    if (stderrTail != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        setLastError("cannot start " + arguments[0] + ": " + std::strerror(errno));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderrTail != nullptr) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t child = 0;
    // posix_spawn does not search PATH, so arguments[0] must already be a path to the program.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end-of-file once the child and anything it
    // started have closed stderr.
    if (stderrTail != nullptr) close(pipeEnds[1]);
    if (spawned != 0) {
        if (stderrTail != nullptr) close(pipeEnds[0]);
        setLastError("cannot start " + arguments[0] + ": " + std::strerror(spawned));
        return -1;
    }
    if (stderrTail != nullptr) {
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
            if (count > 0) {
                stderrTail->append(buffer, static_cast<std::size_t>(count));
                // Only the tail is kept: after 5000 bytes have been read, the first 904 are
                // dropped.
                if (stderrTail->size() > stderrTailBytes)
                    stderrTail->erase(0, stderrTail->size() - stderrTailBytes);
            } else if (count == 0 || errno != EINTR) {
                break;
            }
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    // Interrupted waits are retried until the child's status is collected.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            setLastError("lost track of " + arguments[0] + ": " + std::strerror(errno));
            return -1;
        }
    }
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace platform
