// The memory stream callbacks over the bytes last given.
#include "music/parts/memory_stream.h"

#include "music/module/byte_stream.h"
#include "music/parts/music_state.h"
#include "music/parts/stream_callbacks.h"

void setMemoryStreamBytes(std::span<const std::uint8_t> bytes) {
    memoryStreamBytes = bytes;
}

void* memoryOpen(const char*) {
    // Every open serves whatever span was set most recently, whatever name is asked for.
    return openReadOnlyBytes(memoryStreamBytes.data(), memoryStreamBytes.size());
}

void useMemoryStreams() {
    // Only open differs from the embedded stream; the other four are the read-only byte routines.
    setStreamCallbacks(memoryOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
}
