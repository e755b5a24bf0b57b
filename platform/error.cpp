// Keeps the text of the last platform failure.
#include "platform/error.h"

namespace platform {
namespace {
std::string lastErrorText;
}

const std::string& lastError() {
    return lastErrorText;
}

void setLastError(std::string message) {
    lastErrorText = std::move(message);
}

} // namespace platform
