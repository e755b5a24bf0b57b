// Streams over read-only bytes: the embedded module and caller-given memory.
#include "music/resource_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "music/music_state.h"
#include "music/stream.h"
#include "platform/resources.h"

namespace {

void* openOver(const std::uint8_t* data, std::size_t size) {
    // Allocated zeroed; with no data the stream stays at size 0 and reads nothing. The caller owns
    // the returned handle until resourceClose.
    auto stream = std::make_unique<ResourceStream>();
    if (data) {
        stream->data = data;
        // Positions are 32-bit: anything past that cannot be addressed anyway.
        stream->size = static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
    }
    return stream.release();
}

} // namespace

void* resourceOpen(const char*) {
    // The name is ignored: every open serves the same resource, an empty stream when it is not
    // found.
    const platform::ResourceBytes bytes = platform::findResource("TRACK", "XM");
    return openOver(bytes.data, bytes.size);
}

void resourceClose(void* handle) {
    // The unique_ptr deletes the stream when it goes out of scope; the handle must come from
    // openOver.
    std::unique_ptr<ResourceStream> owner(static_cast<ResourceStream*>(handle));
}

void resourceRead(void* destination, std::int32_t byteCount, void* handle) {
    auto& stream = *static_cast<ResourceStream*>(handle);
    // Short near the end: position 90 of 100 asking for 20 copies 10 and moves to 100.
    const std::int32_t count = readableBytes(stream.position, stream.size, byteCount);
    if (count > 0) {
        std::memcpy(destination, stream.data + stream.position, static_cast<std::size_t>(count));
    }
    stream.position += count;
}

void resourceSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    auto& stream = *static_cast<ResourceStream*>(handle);
    stream.position = seekedPosition(stream.position, stream.size, offset, origin);
}

std::int32_t resourceTell(void* handle) {
    return static_cast<ResourceStream*>(handle)->position;
}

void setMemoryStreamBytes(std::span<const std::uint8_t> bytes) {
    // Only the span is kept, not the bytes.
    memoryStreamBytes = bytes;
}

void* memoryOpen(const char*) {
    return openOver(memoryStreamBytes.data(), memoryStreamBytes.size());
}

void useResourceStreams() {
    // The resource and memory installs share close, read, seek and tell; only open differs.
    setStreamCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
}

void useMemoryStreams() {
    setStreamCallbacks(memoryOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
}
