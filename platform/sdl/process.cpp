// Programs started with posix_spawn and waited for with waitpid.
#include "platform/process.h"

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

bool isRunnable(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(path, code) && access(path.c_str(), X_OK) == 0;
}

int runProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        setLastError("cannot start " + arguments[0] + ": " + std::strerror(spawned));
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            setLastError("lost track of " + arguments[0] + ": " + std::strerror(errno));
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform
