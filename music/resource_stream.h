// Stream callbacks over read-only bytes: bytes in memory, and the routines the embedded module's
// stream (music/embedded_stream.h) shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One open stream over read-only bytes; zero-filled when allocated.
struct ResourceStream {
    std::int32_t size = 0;              // bytes of the resource
    std::int32_t position = 0;          // next byte to read, 0 to size
    const std::uint8_t* data = nullptr; // owned by the program image or the caller
};

// A stream over `size` bytes at data (none: an empty stream); close it with resourceClose.
void* openReadOnlyBytes(const std::uint8_t* data, std::size_t size);

void resourceClose(void* handle);
// Copies at most the bytes that remain; the rest of the destination is not touched.
void resourceRead(void* destination, std::int32_t byteCount, void* handle);
// Origin 0 from the start, 1 from the current position, 2 the end (the offset is not applied);
// any other origin changes nothing. The position is kept within 0 ... size.
void resourceSeek(void* handle, std::int32_t offset, std::uint8_t origin);
std::int32_t resourceTell(void* handle);

// The memory stream: the same routines, but open serves the bytes last given to
// setMemoryStreamBytes (whatever the name). The bytes must outlive every stream opened on them.
void setMemoryStreamBytes(std::span<const std::uint8_t> bytes);
void* memoryOpen(const char* name);

// Installs the memory routines as the stream callbacks.
void useMemoryStreams();
