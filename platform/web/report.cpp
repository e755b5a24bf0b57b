// Failures reach the user on stderr, which the page shows in its console and its status line.
#include <cstdio>

#include "platform/error.h"

namespace platform {

void reportFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace platform
