// Failures reach the user on stderr alone: a Linux program started from a desktop has its log for that.
#include <cstdio>

#include "platform/error.h"

namespace platform {

void reportFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace platform
