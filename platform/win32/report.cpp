// Failures on stderr and, for a program started from Explorer (no console, or one of its own that nobody
// reads), in a message box too.
#include <windows.h>

#include <cstdio>

#include "platform/error.h"

namespace platform {
namespace {

// Started from Explorer, a GUI program has no stderr at all, and a console program gets a console of its own
// that closes with it: it is the only process on it. Output redirected to a file or pipe (every test) is read
// by whoever redirected it.
bool nobodyReadsStderr() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

} // namespace

void reportFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (nobodyReadsStderr()) MessageBoxA(nullptr, line.c_str(), nullptr, MB_OK | MB_ICONERROR);
}

} // namespace platform
