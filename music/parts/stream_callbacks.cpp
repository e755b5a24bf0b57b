// The installed stream callbacks.
#include "music/parts/stream_callbacks.h"

#include "music/parts/music_state.h"

void setStreamCallbacks(void* (*open)(const char*), void (*close)(void*),
                        void (*read)(void*, std::int32_t, void*),
                        void (*seek)(void*, std::int32_t, std::uint8_t), std::int32_t (*tell)(void*)) {
    setStreamCallbacks(StreamCallbacks{open, close, read, seek, tell});
}

void setStreamCallbacks(const StreamCallbacks& callbacks) {
    // A partial set is replaced by an empty one, so the installed routines are never mixed.
    installedStreamCallbacks = streamCallbacksComplete(callbacks) ? callbacks : StreamCallbacks{};
}

const StreamCallbacks& streamCallbacks() {
    return installedStreamCallbacks;
}

// Because of that rule, checking completeness is enough to tell whether any routines are
// installed.
bool streamCallbacksInstalled() {
    return streamCallbacksComplete(installedStreamCallbacks);
}
