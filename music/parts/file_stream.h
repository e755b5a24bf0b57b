// Stream callbacks over a file on disk, the name being its path.
#pragma once

#include <cstdint>

// Opens the file named by the path; none when it cannot be opened or is 2 GiB or larger.
void* fileOpen(const char* path);
void fileClose(void* handle);
// Same rules as the resource stream: reads stop at the end, seeks stay within 0 ... size.
void fileRead(void* destination, std::int32_t byteCount, void* handle);
void fileSeek(void* handle, std::int32_t offset, std::uint8_t origin);
std::int32_t fileTell(void* handle);

// Installs the file routines as the stream callbacks.
void useFileStreams();
