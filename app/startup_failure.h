// The one line a failed start-up ends with: the first must-succeed step that failed, and what to try.
#pragma once

#include <string>

// Keeps the line unless an earlier failure of this run already holds the place.
void noteStartupFailure(const std::string& line);
const std::string& startupFailure();
// Forgets the last run's failure, at the start of a new run.
void clearStartupFailure();
