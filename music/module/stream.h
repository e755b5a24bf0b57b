// The Stream object the XM loader reads module bytes through: a handle with the routines that serve it.
#pragma once

#include <cstdint>

// Seek origins.
constexpr std::uint8_t seekFromStart = 0;
constexpr std::uint8_t seekFromCurrent = 1;
constexpr std::uint8_t seekFromEnd = 2;

// The five routines module data is read through; all set or all empty.
// Note the argument orders: read takes the handle last, seek and tell take it first.
struct StreamCallbacks {
    void* (*open)(const char* name) = nullptr;
    void (*close)(void* handle) = nullptr;
    void (*read)(void* destination, std::int32_t byteCount, void* handle) = nullptr;
    void (*seek)(void* handle, std::int32_t offset, std::uint8_t origin) = nullptr;
    std::int32_t (*tell)(void* handle) = nullptr;
};

// Whether all five routines are there.
bool streamCallbacksComplete(const StreamCallbacks& callbacks);

struct ReadMarks; // music/module/read_marks.h

// An open stream keeps the routines it was opened with: each load reads through its own.
struct Stream {
    StreamCallbacks callbacks;
    void* handle = nullptr;
    ReadMarks* marks = nullptr; // where the loader notes the parts it reads; none: not noted
};

// Opens `name` through the given routines; none when they are incomplete or `open` gives none.
Stream* streamOpen(const StreamCallbacks& callbacks, const char* name);
void streamClose(Stream* stream);
void streamRead(void* destination, std::int32_t byteCount, Stream* stream);
void streamSeek(Stream* stream, std::int32_t offset, std::uint8_t origin);
std::int32_t streamTell(Stream* stream);

// The position rules every implementation shares, for a stream of `size` bytes at `position`:
// the new position after a seek (kept within 0 ... size; an unknown origin changes nothing),
// and how many bytes of a read can be delivered.
std::int32_t seekedPosition(std::int32_t position, std::int32_t size, std::int32_t offset,
                            std::uint8_t origin);
std::int32_t readableBytes(std::int32_t position, std::int32_t size, std::int32_t byteCount);
