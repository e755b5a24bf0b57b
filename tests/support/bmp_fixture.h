// Small 8-bit BMP files built in memory for tests, and a resource table that serves them.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/resources.h"

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A palette whose entry k shows as the 5-6-5 value paletteCode(k): 0 for k = 0 (black), all distinct.
inline std::uint16_t paletteCode(int k) {
    // Puts k & 31 in the 5-bit red field and k >> 5 (0 to 7) in the 6-bit green field, with blue
    // 0. For example, k = 37 gives red 5 and green 1, so (5 << 11) | (1 << 5) = 0x2820. Codes are
    // distinct because k = (k & 31) + 32 * (k >> 5).
    return static_cast<std::uint16_t>(((k & 31) << 11) | ((k >> 5) << 5));
}

inline std::vector<Rgb> codePalette() {
    std::vector<Rgb> palette(256);
    for (int k = 0; k < 256; ++k) {
        // Scales the same fields up to 8 bits, so keeping the top 5 red and top 6 green bits gives
        // paletteCode(k) back. For k = 37: red 40 >> 3 = 5, green 4 >> 2 = 1.
        palette[k] = {static_cast<std::uint8_t>((k & 31) << 3), static_cast<std::uint8_t>((k >> 5) << 2), 0};
    }
    return palette;
}

// An uncompressed 8-bit BMP; indexes are row-major, top row first.
inline std::vector<std::uint8_t> makeBmp8(std::int32_t width, std::int32_t height,
                                          const std::vector<Rgb>& palette,
                                          const std::vector<std::uint8_t>& indexes) {
    // Each row is padded to a multiple of 4 bytes, so a width of 5 takes 8.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) + 3u) & ~3u;
    // A 14-byte file header, a 40-byte info header and 256 four-byte palette entries come before
    // the pixels.
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    const std::uint32_t fileSize = dataOffset + rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> bytes;
    // BMP fields are little-endian, low byte first.
    auto put16 = [&](std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put32(fileSize);
    put32(0);
    put32(dataOffset);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(8);
    // Compression 0 means uncompressed. It is followed by the image size, 2835 pixels per metre
    // both ways, 256 colours used and 0 important.
    put32(0);
    put32(rowBytes * static_cast<std::uint32_t>(height));
    put32(2835);
    put32(2835);
    put32(256);
    put32(0);
    for (int k = 0; k < 256; ++k) {
        // Entries past the given palette are written black.
        Rgb colour = k < static_cast<int>(palette.size()) ? palette[k] : Rgb{};
        // Palette entries are stored as blue, green, red and a reserved zero.
        bytes.push_back(colour.blue);
        bytes.push_back(colour.green);
        bytes.push_back(colour.red);
        bytes.push_back(0);
    }
    // A positive height means rows run bottom-up, so the last row of indexes goes first. Padding
    // bytes are 0, and indexes must hold width * height entries.
    for (std::int32_t row = height - 1; row >= 0; --row) {
        for (std::uint32_t column = 0; column < rowBytes; ++column) {
            bytes.push_back(column < static_cast<std::uint32_t>(width)
                                ? indexes[static_cast<std::size_t>(row) * width + column]
                                : 0);
        }
    }
    return bytes;
}

// Installs a resource table of its own for its lifetime.
class TestResources {
  public:
    TestResources() = default;
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;
    // Installs an empty table on destruction, so tests after this one see no resources from it.
    ~TestResources() { platform::setResourceTable({}); }

    // Each call installs the whole table again, now with the new entry.
    void add(platform::ResourceKind kind, int id, std::vector<std::uint8_t> bytes) {
        // A deque never moves its existing elements on push_back, so the data and size pointers
        // held by earlier entries stay valid.
        data.push_back(std::move(bytes));
        sizes.push_back(data.back().size());
        table.push_back({kind, id, "", "", data.back().data(), &sizes.back()});
        platform::setResourceTable(table);
    }

  private:
    std::deque<std::vector<std::uint8_t>> data;
    std::deque<std::size_t> sizes;
    std::vector<platform::EmbeddedResource> table;
};
