// Other programs in a browser: there are none to find or run.
#include "platform/process.h"

#include "platform/error.h"

namespace platform {

const char searchPathSeparator = ':';
const char* const programSuffix = "";

bool isRunnable(const std::string&) {
    return false;
}

int runProgram(const std::vector<std::string>& arguments, std::string*) {
    setLastError("cannot start " + (arguments.empty() ? std::string("a program") : arguments[0]) +
                 ": a web page runs no other programs");
    return -1;
}

} // namespace platform
