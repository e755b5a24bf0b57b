// Stream routines over read-only bytes: bytes in memory, and the embedded module's stream
// (music/parts/embedded_stream.h) shares them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "music/module/stream.h"

// One open stream over read-only bytes; zero-filled when allocated.
struct ResourceStream {
    std::int32_t size = 0;              // bytes of the resource
    std::int32_t position = 0;          // next byte to read, 0 to size
    const std::uint8_t* data = nullptr; // owned by the program image or the caller
    // One past the furthest byte asked for, by a read or by a seek from the start or the current
    // position: past the end a read takes zeroes, and this says how much a cut-short file lacks.
    std::int64_t furthestRequested = 0;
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

// A Stream over the bytes (not copied: they must outlive it), read with the routines above.
// `open` is not used: the handle is opened already.
Stream byteStream(const std::uint8_t* data, std::size_t size);
