// Programs started with CreateProcessA and waited for on their process handle.
#include "platform/process.h"

#include <windows.h>

#include <filesystem>

#include "platform/error.h"

namespace platform {
namespace {

// One argument quoted the way the C runtime splits a command line back up.
std::string quoted(const std::string& argument) {
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        result.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, '\\');
    return result + "\"";
}

} // namespace

const char searchPathSeparator = ';';
const char* const programSuffix = ".exe";

bool isRunnable(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(path, code);
}

int runProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    std::string commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + quoted(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        setLastError("cannot start " + arguments[0] + " (error " + std::to_string(GetLastError()) + ")");
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(exitCode) : -1;
}

} // namespace platform
