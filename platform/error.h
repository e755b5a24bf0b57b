// The last platform failure, as one line a person can act on.
#pragma once

#include <string>

namespace platform {

// What the most recent failing platform call could not do, and why.
const std::string& lastError();
void setLastError(std::string message);

} // namespace platform
