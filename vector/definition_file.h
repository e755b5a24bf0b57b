// Sequential reader over the object definition text and its number tokenizer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

// Where reading stands within the resource bytes; the bytes belong to the caller.
struct ReaderCursor {
    std::int32_t size = 0;
    std::int32_t position = 0;
    const std::uint8_t* data = nullptr;
};

// Reads a resource's bytes front to back. The caller looks the resource up and hands over its bytes,
// so this library never needs the platform layer.
class ResourceReader {
  public:
    ResourceReader();
    virtual ~ResourceReader();
    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;

    // 1, or 0 when there is no resource (a span without data) or it is 2 GiB or larger.
    int load(std::span<const std::uint8_t> resource);
    // Copies up to length bytes, never past the end; returns how many were copied.
    int read(void* destination, int length);
    // 1 when every byte has been read.
    int atEnd() const;

    std::unique_ptr<ReaderCursor> cursor;
};

// The number-reading front end the object loaders read through.
class DefinitionFile {
  public:
    // Starts reading a new resource; returns the reader's load result.
    int open(std::span<const std::uint8_t> resource);
    // The next byte that is neither white space nor inside a comment; 0 at the end of the data.
    char nextChar();
    // The next number; 0 when it is empty or the data has ended.
    std::int32_t readInt();

    std::unique_ptr<ResourceReader> reader;
};
