// The entry of a Windows GUI program: WinMain, with its text reaching whoever started it. A GUI program gets
// no console; output redirected to a file or pipe arrives as inherited standard handles, and a program
// started from a command prompt writes to that prompt's console.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/program_entry.h"

namespace {

// A handle that leads somewhere: a console handle of a console we are not attached to does not.
bool hasHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points one missing standard stream at the console: the handle for the Win32 calls and the C stream for
// printf and its kin.
void useConsoleFor(DWORD which, std::FILE* stream) {
    if (hasHandle(which)) return;
    const HANDLE console =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
    if (std::freopen("CONOUT$", "w", stream) != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
}

// Inherited handles (redirection) are used as they are; whatever is missing goes to the console of the
// process that started us, when it has one. Started from Explorer there is neither, and nothing is written.
void connectStandardOutput() {
    if (hasHandle(STD_OUTPUT_HANDLE) && hasHandle(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    useConsoleFor(STD_OUTPUT_HANDLE, stdout);
    useConsoleFor(STD_ERROR_HANDLE, stderr);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    connectStandardOutput();
    return programMain(__argc, __argv);
}
