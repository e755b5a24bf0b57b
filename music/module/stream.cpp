// The Stream object over the routines it was opened with.
#include "music/module/stream.h"

#include <algorithm>
#include <memory>

bool streamCallbacksComplete(const StreamCallbacks& callbacks) {
    return callbacks.open && callbacks.close && callbacks.read && callbacks.seek && callbacks.tell;
}

Stream* streamOpen(const StreamCallbacks& callbacks, const char* name) {
    // Incomplete routines are turned away before anything is allocated, so every Stream handed out
    // can call all five without checking.
    if (!streamCallbacksComplete(callbacks)) {
        return nullptr;
    }
    auto stream = std::make_unique<Stream>();
    stream->callbacks = callbacks;
    stream->handle = stream->callbacks.open(name);
    // When open gives no handle, the unique_ptr frees the Stream and close is never called.
    if (!stream->handle) {
        return nullptr;
    }
    return stream.release();
}

void streamClose(Stream* stream) {
    if (!stream) {
        return;
    }
    // Taking ownership first deletes the Stream when this returns, after close has been given its
    // handle.
    std::unique_ptr<Stream> owner(stream);
    owner->callbacks.close(owner->handle);
}

void streamRead(void* destination, std::int32_t byteCount, Stream* stream) {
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
    // Widened to 64 bits so that position plus offset cannot overflow before the clamp.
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
    // Delivers what lies between position and size, never below zero: at position 90 of 100, a
    // read of 20 gives 10, and a read of -5 gives 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(byteCount, 0, std::int64_t{size} - position));
}
