// Programs started with CreateProcessA and waited for on their process handle.
#include "platform/process.h"

#include <windows.h>

#include <filesystem>

#include "platform/error.h"
#include "platform/file_path.h"

namespace platform {
namespace {

// One argument quoted the way the C runtime splits a command line back up.
std::string quoted(const std::string& argument) {
    // The argument is always wrapped in quotes, so an empty argument still comes out as "".
    // Backslashes are counted and held back until the next character shows what they precede: only
    // a run before a quote or before the closing quote needs doubling.
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run of n backslashes before a quote becomes 2n+1, so the quote stays literal: a\"b
        // becomes a\\\"b. Before any other character the run is kept as it was, so C:\dir\x passes
        // through unchanged.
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
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return std::filesystem::is_regular_file(filePath(path), code);
}

int runProgram(const std::vector<std::string>& arguments, std::string* stderrTail) {
    // No program at all returns -1 without setting an error.
    if (arguments.empty()) return -1;
    // The program's own path is quoted as the first argument, and the arguments are joined by
    // single spaces.
    std::string commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + quoted(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (stderrTail != nullptr) {
        // Only the write end is inherited, so the read sees the end of the file when the program ends.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0) ||
            !SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
            setLastError("cannot start " + arguments[0] + " (error " + std::to_string(GetLastError()) + ")");
            if (readEnd != nullptr) CloseHandle(readEnd);
            if (writeEnd != nullptr) CloseHandle(writeEnd);
            return -1;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        // With STARTF_USESTDHANDLES all three handles are taken from startup, so standard input
        // and output are passed on from this process and only stderr goes to the pipe.
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = writeEnd;
    }
    PROCESS_INFORMATION process{};
    // Handles are inherited only when stderr is captured. commandLine.data() is passed because
    // CreateProcessA takes a writable command-line buffer.
    const bool started = CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr,
                                        stderrTail != nullptr, 0, nullptr, nullptr, &startup, &process) != 0;
    // The error code is kept before CloseHandle can overwrite it.
    const DWORD startError = GetLastError();
    // This process's copy of the write end is closed in every case; otherwise ReadFile would never
    // see the end of the pipe once the program ends.
    if (writeEnd != nullptr) CloseHandle(writeEnd);
    if (!started) {
        if (readEnd != nullptr) CloseHandle(readEnd);
        setLastError("cannot start " + arguments[0] + " (error " + std::to_string(startError) + ")");
        return -1;
    }
    if (readEnd != nullptr) {
        char buffer[4096];
        DWORD count = 0;
        // The pipe is drained before the wait, so a program with a lot of stderr never blocks on a
        // full pipe. The loop ends when ReadFile fails on the broken pipe or reads nothing.
        while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            stderrTail->append(buffer, count);
            // Only the last stderrTailBytes bytes are kept. The front is dropped after each chunk,
            // so at most stderrTailBytes plus 4096 bytes are ever held.
            if (stderrTail->size() > stderrTailBytes)
                stderrTail->erase(0, stderrTail->size() - stderrTailBytes);
        }
        CloseHandle(readEnd);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!known)
        setLastError("lost track of " + arguments[0] + " (error " + std::to_string(GetLastError()) + ")");
    return known ? static_cast<int>(exitCode) : -1;
}

} // namespace platform
