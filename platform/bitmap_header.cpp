// The checks every BMP passes before any decoder sees it, on either backend.
#include "platform/bitmap_header.h"

#include "platform/bitmap.h"

namespace platform {
namespace {

std::int32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value =
        static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    return static_cast<std::int32_t>(value);
}

std::int32_t readLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) |
                                     static_cast<std::uint32_t>(bytes[at + 1]) << 8);
}

bool sideIsSane(std::int64_t side) {
    return side >= 1 && side <= maxBitmapSide;
}

// Uncompressed rows must all be in the bytes, so a short file cannot make the decoder allocate a picture
// its data does not hold; compressed pictures are bounded by their pixel count alone.
bool pixelsFit(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height,
               std::int64_t bitsPerPixel, bool uncompressed) {
    if (width * height > maxBitmapPixels) return false;
    if (!uncompressed) return true;
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t dataOffset = static_cast<std::uint32_t>(readLe32(bytes, 10));
    return dataOffset + rowBytes * height <= static_cast<std::int64_t>(bytes.size());
}

} // namespace

// The file header is 14 bytes; the info header that follows gives the size (12 bytes: 16-bit sides,
// 40 or more: 32-bit sides, height negative for top-down rows).
bool bitmapHeaderIsSane(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    std::int32_t infoSize = readLe32(bytes, 14);
    if (infoSize == 12) {
        const std::int64_t width = readLe16(bytes, 18);
        const std::int64_t height = readLe16(bytes, 20);
        return sideIsSane(width) && sideIsSane(height) &&
               pixelsFit(bytes, width, height, readLe16(bytes, 24), true);
    }
    if (infoSize < 40 || bytes.size() < 14 + 40) return false;
    const std::int64_t width = readLe32(bytes, 18);
    std::int64_t height = readLe32(bytes, 22);
    height = height < 0 ? -height : height;
    // Compression 0 is plain rows, 3 and 6 plain rows with bit masks; 1 and 2 are run-length coded.
    const std::int32_t compression = readLe32(bytes, 30);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    return sideIsSane(width) && sideIsSane(height) &&
           pixelsFit(bytes, width, height, readLe16(bytes, 28), uncompressed);
}

} // namespace platform
