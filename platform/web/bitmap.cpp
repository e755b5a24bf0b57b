// BMP decoding of our own for the browser build: uncompressed rows of 1, 4, 8, 24 or 32 bits into 5-6-5,
// palette black becoming 0, as the desktop loader gives them.
#include "platform/bitmap.h"

#include <fstream>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/error.h"
#include "platform/resources.h"

namespace platform {
namespace {

// Reads little-endian values without any bounds check, so every offset passed must lie inside the
// bytes already checked.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint32_t readLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

// The colour's top bits: 5 of red, 6 of green, 5 of blue.
std::uint16_t to565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Each channel keeps its top bits: (200, 100, 50) gives 25 << 11 | 25 << 5 | 6 = 52006, and
    // white gives 0xFFFF.
    return static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

// The facts the row decoder needs. A palette entry takes 4 bytes, with a spare byte, unless the
// info header is the 12-byte kind, whose entries take 3.
struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::size_t paletteAt = 0;
    std::uint32_t paletteEntrySize = 4;
    std::uint32_t paletteCount = 0;
    std::size_t pixelsAt = 0;
};

// The headers bitmapHeaderIsSane has already checked for size and bounds.
BitmapLayout readLayout(std::span<const std::uint8_t> bytes) {
    BitmapLayout layout;
    const std::uint32_t infoSize = readLe32(bytes, 14);
    layout.pixelsAt = readLe32(bytes, 10);
    // The colour table follows straight after the 14-byte file header and the info header, whose
    // own size is its first field.
    layout.paletteAt = 14 + infoSize;
    if (infoSize == 12) {
        // The 12-byte info header holds its sizes in 16 bits and has no compression or palette
        // count fields, so those stay 0.
        layout.width = static_cast<std::int32_t>(readLe16(bytes, 18));
        layout.height = static_cast<std::int32_t>(readLe16(bytes, 20));
        layout.bitsPerPixel = readLe16(bytes, 24);
        layout.paletteEntrySize = 3;
    } else {
        layout.width = static_cast<std::int32_t>(readLe32(bytes, 18));
        const auto height = static_cast<std::int32_t>(readLe32(bytes, 22));
        // A negative height marks rows stored top first; the picture height is kept positive
        // either way.
        layout.topDown = height < 0;
        layout.height = height < 0 ? -height : height;
        layout.bitsPerPixel = readLe16(bytes, 28);
        layout.compression = readLe32(bytes, 30);
        layout.paletteCount = readLe32(bytes, 46);
    }
    // A palette count of 0, or one above what the depth can index, becomes the full 2^bits: 16
    // entries for 4-bit rows.
    if (layout.bitsPerPixel <= 8 &&
        (layout.paletteCount == 0 || layout.paletteCount > (1u << layout.bitsPerPixel)))
        layout.paletteCount = 1u << layout.bitsPerPixel;
    return layout;
}

std::unique_ptr<PixelSurface> decodeRows(std::span<const std::uint8_t> bytes, const BitmapLayout& layout) {
    const std::uint32_t bits = layout.bitsPerPixel;
    if (layout.compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        setLastError("bitmap does not decode: only uncompressed 1, 4, 8, 24 and 32-bit rows are read here");
        return nullptr;
    }
    // Entries start at 0, so a colour with no table data stays black.
    std::vector<std::uint16_t> palette(layout.paletteCount, 0);
    if (bits <= 8) {
        // The whole colour table must lie inside the bytes before any entry is read.
        if (layout.paletteAt + static_cast<std::size_t>(layout.paletteCount) * layout.paletteEntrySize >
            bytes.size()) {
            setLastError("bitmap does not decode: its colour table is cut short");
            return nullptr;
        }
        for (std::uint32_t i = 0; i < layout.paletteCount; ++i) {
            const std::size_t at = layout.paletteAt + static_cast<std::size_t>(i) * layout.paletteEntrySize;
            // Each palette entry is stored blue, green, red.
            palette[i] = to565(bytes[at + 2], bytes[at + 1], bytes[at]);
        }
    }
    std::unique_ptr<PixelSurface> picture = PixelSurface::create(layout.width, layout.height, 16);
    if (!picture) {
        setLastError("out of memory for a bitmap");
        return nullptr;
    }
    // Rows are padded to whole 4-byte words: 3 pixels at 24 bits take 9 bytes, padded to 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(layout.width) * bits + 31) / 32 * 4;
    std::int32_t pitch = 0;
    // The surface's pitch may differ from the width, so each output row is placed by pitch; the
    // surface stays locked until every row is written.
    std::uint8_t* pixels = picture->lock(pitch);
    for (std::int32_t y = 0; y < layout.height; ++y) {
        // Bottom-up files store the last row of the picture first.
        const std::int32_t fileRow = layout.topDown ? y : layout.height - 1 - y;
        const std::uint8_t* row =
            bytes.data() + layout.pixelsAt + static_cast<std::size_t>(fileRow) * rowBytes;
        auto* to = reinterpret_cast<std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        for (std::int32_t x = 0; x < layout.width; ++x) {
            const auto column = static_cast<std::size_t>(x);
            if (bits == 24 || bits == 32) {
                // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is not
                // read.
                const std::uint8_t* pixel = row + column * (bits / 8);
                to[x] = to565(pixel[2], pixel[1], pixel[0]);
                continue;
            }
            // Packed indexes put the leftmost pixel in the high bits: at 4 bits, pixel 3 starts at
            // bit 12, the low nibble of byte 1 (shift 8 - 4 - 4 = 0); at 1 bit, pixel 0 is shifted
            // down by 7.
            const std::size_t bit = column * bits;
            const auto index =
                static_cast<std::uint32_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
            // An index past the colour table is black.
            to[x] = index < palette.size() ? palette[index] : 0;
        }
    }
    picture->unlock();
    return picture;
}

} // namespace

// A side of 0 keeps the decoded size on that side, so asking 128 by 0 of a 64 by 32 bitmap
// stretches it to 128 by 32; both 0, or the decoded size itself, return the picture as it is.
std::unique_ptr<PixelSurface> decodeBitmap(std::span<const std::uint8_t> bytes, std::int32_t width,
                                           std::int32_t height) {
    if (width < 0 || height < 0 || width > maxBitmapSide || height > maxBitmapSide) {
        setLastError("bitmap size out of range");
        return nullptr;
    }
    if (bytes.size() > maxBitmapFileBytes || !bitmapHeaderIsSane(bytes)) {
        setLastError("not a bitmap of a supported size");
        return nullptr;
    }
    std::unique_ptr<PixelSurface> picture = decodeRows(bytes, readLayout(bytes));
    if (!picture) return nullptr;
    if ((width == 0 && height == 0) || (width == picture->width() && height == picture->height()))
        return picture;
    const std::int32_t targetWidth = width != 0 ? width : picture->width();
    const std::int32_t targetHeight = height != 0 ? height : picture->height();
    std::unique_ptr<PixelSurface> resized = PixelSurface::create(targetWidth, targetHeight, 16);
    if (!resized || !resized->stretchFrom(*picture, {0, 0, picture->width(), picture->height()})) {
        setLastError("bitmap does not scale");
        return nullptr;
    }
    return resized;
}

std::unique_ptr<PixelSurface> loadBitmapResource(int id, std::int32_t width, std::int32_t height) {
    // A missing resource fails with its id in the last error.
    ResourceBytes bytes = findBitmapResource(id);
    if (!bytes) {
        setLastError("no bitmap resource " + std::to_string(id));
        return nullptr;
    }
    return decodeBitmap({bytes.data, bytes.size}, width, height);
}

std::unique_ptr<PixelSurface> loadBitmapFile(const std::string& path, std::int32_t width,
                                             std::int32_t height) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        setLastError("cannot open bitmap file " + path);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // Reading goes in 64 KiB chunks; gcount takes in the short final chunk, and a file over the
    // limit fails as soon as it passes it instead of being read whole.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > maxBitmapFileBytes) {
            setLastError("bitmap file too large: " + path);
            return nullptr;
        }
    }
    return decodeBitmap(bytes, width, height);
}

} // namespace platform
