// Other programs: finding one on the search path and running it to its end.
#pragma once

#include <string>
#include <vector>

namespace platform {

// What separates the folders of the PATH variable, and what a program's file name ends in.
extern const char searchPathSeparator;
extern const char* const programSuffix;

// Whether the file exists and the system can run it.
bool isRunnable(const std::string& path);

// Runs arguments[0] with the arguments (never through a shell) and waits for it. Its exit code, or -1 with
// the reason in lastError() when it could not be started or followed.
int runProgram(const std::vector<std::string>& arguments);

} // namespace platform
