// Streams over files on disk.
#include "music/parts/file_stream.h"

#include <cstdio>
#include <memory>

#include "music/parts/stream_callbacks.h"

namespace {

// Closes the FILE when the owning pointer lets go of it; only ever given a FILE that fopen
// returned, never null.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// position is the stream's own read position, which seeks move freely; filePosition trails it and
// the FILE is only moved when a read finds the two apart.
struct FileStream {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::int32_t size = 0;
    std::int32_t position = 0;
    std::int32_t filePosition = 0; // where the FILE stands, so byte-sized reads need no seek
};

} // namespace

void* fileOpen(const char* path) {
    if (!path) {
        return nullptr;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    // The size is measured by seeking to the end; on any refusal the owning pointer closes the
    // file.
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    const long size = std::ftell(file.get());
    // ftell gives -1 on failure, and sizes above INT32_MAX are refused because every position here
    // is 32-bit.
    if (size < 0 || size > INT32_MAX) {
        return nullptr;
    }
    auto stream = std::make_unique<FileStream>();
    stream->file = std::move(file);
    stream->size = static_cast<std::int32_t>(size);
    // Measuring left the FILE at its end, so the first read at position 0 sees the mismatch and
    // seeks back.
    stream->filePosition = stream->size;
    return stream.release();
}

void fileClose(void* handle) {
    // Deleting the record closes its FILE through FileCloser; a null handle deletes nothing.
    std::unique_ptr<FileStream> owner(static_cast<FileStream*>(handle));
}

void fileRead(void* destination, std::int32_t byteCount, void* handle) {
    auto& stream = *static_cast<FileStream*>(handle);
    const std::int32_t count = readableBytes(stream.position, stream.size, byteCount);
    // Nothing is read when readableBytes leaves no bytes, for example at the end of the file.
    if (count <= 0) {
        return;
    }
    if (stream.filePosition != stream.position) {
        if (std::fseek(stream.file.get(), stream.position, SEEK_SET) != 0) {
            // A failed seek leaves both positions and the destination untouched.
            return;
        }
        stream.filePosition = stream.position;
    }
    // A file that shrank under us delivers less; the position still counts what was asked,
    // as a read past the end of the resource stream would.
    const std::size_t got = std::fread(destination, 1, static_cast<std::size_t>(count), stream.file.get());
    stream.filePosition += static_cast<std::int32_t>(got);
    stream.position += count;
}

void fileSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    auto& stream = *static_cast<FileStream*>(handle);
    // Only the stream's position moves; the FILE follows on the next read.
    stream.position = seekedPosition(stream.position, stream.size, offset, origin);
}

std::int32_t fileTell(void* handle) {
    return static_cast<FileStream*>(handle)->position;
}

void useFileStreams() {
    setStreamCallbacks(fileOpen, fileClose, fileRead, fileSeek, fileTell);
}
