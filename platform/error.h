// The last platform failure, as one line a person can act on.
#pragma once

#include <string>

namespace platform {

// What the most recent failing platform call could not do, and why.
const std::string& lastError();
void setLastError(std::string message);

// Tells the user a program could not start: the line goes to stderr, and on Windows also into a message box
// when the program was started without a console of its own to show stderr (from Explorer).
void reportFailure(const std::string& line);

} // namespace platform
