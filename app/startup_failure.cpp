// Keeps the first start-up failure of a run.
#include "app/startup_failure.h"

namespace {
std::string firstStartupFailure;
}

void noteStartupFailure(const std::string& line) {
    if (firstStartupFailure.empty()) firstStartupFailure = line;
}

const std::string& startupFailure() {
    return firstStartupFailure;
}

void clearStartupFailure() {
    firstStartupFailure.clear();
}
