// Other programs: finding one on the search path and running it to its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// What separates the folders of the PATH variable, and what a program's file name ends in.
extern const char searchPathSeparator;
extern const char* const programSuffix;

// Whether the file exists and the system can run it.
bool isRunnable(const std::string& path);

// How much of the end of a program's stderr runProgram keeps: its last line says why it failed.
constexpr std::size_t stderrTailBytes = 4096;

// Runs arguments[0] with the arguments (never through a shell) and waits for it. Its exit code (128 + the
// signal when one ended it), or -1 with the reason in lastError() when it could not be started or followed.
// With `stderrTail`, the program's stderr is read instead of shown and its last stderrTailBytes kept there.
int runProgram(const std::vector<std::string>& arguments, std::string* stderrTail = nullptr);

} // namespace platform
