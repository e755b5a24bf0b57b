// What each backend gives the shared thread code: raising the calling thread's priority.
#pragma once

namespace platform {

// Raises the calling thread to time-critical priority where the system allows; a refusal (no
// privileges) leaves it at normal priority, which still plays.
void raiseThreadPriority();

} // namespace platform
