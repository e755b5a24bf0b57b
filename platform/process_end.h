// Work for the end of the process, however it ends on the platform: exit, or quick_exit where the backend
// uses it (a lost X display).
#pragma once

namespace platform {

// Calls `handler` when the process ends through exit or, where the backend ends it so, quick_exit; false
// when it could not be registered.
bool callAtProcessEnd(void (*handler)());

} // namespace platform
