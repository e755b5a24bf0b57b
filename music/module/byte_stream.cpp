// Streams over read-only bytes, shared by loads from memory and the embedded module.
#include "music/module/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

// With null data the stream keeps size 0, so reads copy nothing and seeks stay at 0. The caller
// owns the released pointer until resourceClose.
void* openReadOnlyBytes(const std::uint8_t* data, std::size_t size) {
    auto stream = std::make_unique<ResourceStream>();
    if (data) {
        stream->data = data;
        // Positions are 32-bit: anything past that cannot be addressed anyway.
        stream->size = static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
    }
    return stream.release();
}

void resourceClose(void* handle) {
    // Taking the handle into a unique_ptr deletes the stream when this scope ends.
    std::unique_ptr<ResourceStream> owner(static_cast<ResourceStream*>(handle));
}

void resourceRead(void* destination, std::int32_t byteCount, void* handle) {
    auto& stream = *static_cast<ResourceStream*>(handle);
    if (byteCount > 0) {
        // Recorded before the byte count is limited. A 10-byte read at position 95 of a 100-byte
        // stream leaves 105 here, even though fewer bytes remain.
        stream.furthestRequested =
            std::max(stream.furthestRequested, std::int64_t{stream.position} + byteCount);
    }
    const std::int32_t count = readableBytes(stream.position, stream.size, byteCount);
    if (count > 0) {
        std::memcpy(destination, stream.data + stream.position, static_cast<std::size_t>(count));
    }
    // Advances by count, the bytes found readable, not by byteCount.
    stream.position += count;
}

void resourceSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    auto& stream = *static_cast<ResourceStream*>(handle);
    if (origin == seekFromStart || origin == seekFromCurrent) {
        const std::int64_t base = origin == seekFromStart ? 0 : stream.position;
        // A seek from the start to 200 in a 100-byte stream records 200 here, although the
        // position itself is kept within size.
        stream.furthestRequested = std::max(stream.furthestRequested, base + offset);
    }
    stream.position = seekedPosition(stream.position, stream.size, offset, origin);
}

std::int32_t resourceTell(void* handle) {
    return static_cast<ResourceStream*>(handle)->position;
}

Stream byteStream(const std::uint8_t* data, std::size_t size) {
    // The open callback is null because the handle passed alongside is already open.
    return Stream{StreamCallbacks{nullptr, resourceClose, resourceRead, resourceSeek, resourceTell},
                  openReadOnlyBytes(data, size)};
}
