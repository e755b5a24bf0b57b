// Byte reader, comment skipping and number parsing for the object definition text.
#include "vector/definition_file.h"

#include <cstring>
#include <limits>

namespace {

// Tab, line feed, vertical tab, form feed, carriage return and space; bytes from 0x80 up are ordinary
// significant characters, so they end a number like any other non-digit.
bool isWhiteSpace(std::uint8_t byte) {
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

ResourceReader::ResourceReader() : cursor(std::make_unique<ReaderCursor>()) {}

ResourceReader::~ResourceReader() = default;

int ResourceReader::load(std::span<const std::uint8_t> resource) {
    if (resource.data() == nullptr) return 0;
    if (resource.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    cursor->data = resource.data();
    cursor->size = static_cast<std::int32_t>(resource.size());
    cursor->position = 0;
    return 1;
}

int ResourceReader::read(void* destination, int length) {
    if (length <= 0) return 0;
    int available = cursor->size - cursor->position;
    int count = length < available ? length : available;
    if (count <= 0) return 0;
    std::memcpy(destination, cursor->data + cursor->position, static_cast<std::size_t>(count));
    cursor->position += count;
    return count;
}

int ResourceReader::atEnd() const {
    return cursor->position >= cursor->size ? 1 : 0;
}

int DefinitionFile::open(std::span<const std::uint8_t> resource) {
    reader = std::make_unique<ResourceReader>();
    return reader->load(resource);
}

char DefinitionFile::nextChar() {
    if (!reader) return 0;
    for (;;) {
        if (reader->atEnd()) return 0;
        std::uint8_t byte = 0;
        if (reader->read(&byte, 1) == 0) return 0;
        if (isWhiteSpace(byte)) continue;
        if (byte != '*') return static_cast<char>(byte);
        // A comment runs up to and including the next line feed, or to the end of the data.
        while (reader->read(&byte, 1) == 1 && byte != '\n') {
        }
    }
}

std::int32_t DefinitionFile::readInt() {
    char c = nextChar();
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = nextChar();
    }
    // Unsigned so that digits beyond 32 bits wrap instead of overflowing.
    std::uint32_t value = 0;
    while (isDigit(c)) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        c = nextChar();
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}
