// The memory stream callbacks: the read-only byte routines, with an open that serves the bytes last
// given to setMemoryStreamBytes (whatever the name).
#pragma once

#include <cstdint>
#include <span>

// The bytes must outlive every stream opened on them.
void setMemoryStreamBytes(std::span<const std::uint8_t> bytes);
void* memoryOpen(const char* name);

// Installs the memory routines as the stream callbacks.
void useMemoryStreams();
