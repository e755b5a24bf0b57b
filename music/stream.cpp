// The installed stream callbacks and the Stream object over them.
#include "music/stream.h"

#include <algorithm>
#include <memory>

#include "music/music_state.h"

namespace {

bool complete(const StreamCallbacks& callbacks) {
    // A set is usable only with all five routines.
    return callbacks.open && callbacks.close && callbacks.read && callbacks.seek && callbacks.tell;
}

} // namespace

void setStreamCallbacks(void* (*open)(const char*), void (*close)(void*),
                        void (*read)(void*, std::int32_t, void*),
                        void (*seek)(void*, std::int32_t, std::uint8_t), std::int32_t (*tell)(void*)) {
    setStreamCallbacks(StreamCallbacks{open, close, read, seek, tell});
}

void setStreamCallbacks(const StreamCallbacks& callbacks) {
    // An incomplete set installs an empty one, so streamOpen fails instead of calling a null
    // routine.
    installedStreamCallbacks = complete(callbacks) ? callbacks : StreamCallbacks{};
}

const StreamCallbacks& streamCallbacks() {
    return installedStreamCallbacks;
}

bool streamCallbacksInstalled() {
    return complete(installedStreamCallbacks);
}

Stream* streamOpen(const char* name) {
    if (!streamCallbacksInstalled()) {
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    // Each stream copies the callbacks, so a later install does not change streams already open.
    stream->callbacks = installedStreamCallbacks;
    stream->handle = stream->callbacks.open(name);
    if (!stream->handle) {
        // The unique_ptr frees the stream object when open fails.
        return nullptr;
    }
    return stream.release();
}

void streamClose(Stream* stream) {
    if (!stream) {
        return;
    }
    std::unique_ptr<Stream> owner(stream);
    // Closes the handle; the stream object is freed when owner leaves scope.
    owner->callbacks.close(owner->handle);
}

void streamRead(void* destination, std::int32_t byteCount, Stream* stream) {
    // A null stream reads nothing; seek does nothing and tell gives 0.
    if (stream) {
        stream->callbacks.read(destination, byteCount, stream->handle);
    }
}

void streamSeek(Stream* stream, std::int32_t offset, std::uint8_t origin) {
    if (stream) {
        stream->callbacks.seek(stream->handle, offset, origin);
    }
}

std::int32_t streamTell(Stream* stream) {
    return stream ? stream->callbacks.tell(stream->handle) : 0;
}

std::int32_t seekedPosition(std::int32_t position, std::int32_t size, std::int32_t offset,
                            std::uint8_t origin) {
    // Kept in 64 bits so position plus offset cannot overflow: position 10 seeking -30 from
    // current gives -20, clamped to 0; 500 from the start of 100 bytes gives 100.
    std::int64_t target = position;
    switch (origin) {
    case seekFromStart:
        target = offset;
        break;
    case seekFromCurrent:
        target += offset;
        break;
    case seekFromEnd:
        target = size; // the offset is not applied
        break;
    default:
        return position;
    }
    // Before the start is as far as the start: the loader never asks for it.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, size));
}

std::int32_t readableBytes(std::int32_t position, std::int32_t size, std::int32_t byteCount) {
    // Clamped to what remains: position 95 of 100 asking for 20 gives 5, and a negative count
    // gives 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(byteCount, 0, std::int64_t{size} - position));
}
