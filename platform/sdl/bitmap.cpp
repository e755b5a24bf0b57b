// BMP decoding through SDL's loader, with the header checked first so bad bytes fail before any allocation.
#include "platform/bitmap.h"

#include <SDL.h>

#include <fstream>
#include <vector>

#include "platform/error.h"
#include "platform/resources.h"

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

// The file header is 14 bytes; the info header that follows gives the size (12 bytes: 16-bit sides,
// 40 or more: 32-bit sides, height negative for top-down rows).
bool headerIsSane(std::span<const std::uint8_t> bytes) {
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

} // namespace

std::unique_ptr<PixelSurface> decodeBitmap(std::span<const std::uint8_t> bytes, std::int32_t width,
                                           std::int32_t height) {
    if (width < 0 || height < 0 || width > maxBitmapSide || height > maxBitmapSide) {
        setLastError("bitmap size out of range");
        return nullptr;
    }
    if (bytes.size() > maxBitmapFileBytes || !headerIsSane(bytes)) {
        setLastError("not a bitmap of a supported size");
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* decoded = stream != nullptr ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (decoded == nullptr) {
        setLastError(std::string("bitmap does not decode: ") + SDL_GetError());
        return nullptr;
    }
    // Palette entry black maps to the 5-6-5 value 0, which is what the colour key relies on.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB565, 0);
    SDL_FreeSurface(decoded);
    if (converted == nullptr) {
        setLastError(std::string("bitmap does not convert: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetColorKey(converted, SDL_FALSE, 0);
    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
    auto picture = std::make_unique<PixelSurface>(converted);
    if ((width == 0 && height == 0) || (width == picture->width() && height == picture->height()))
        return picture;

    std::int32_t targetWidth = width != 0 ? width : picture->width();
    std::int32_t targetHeight = height != 0 ? height : picture->height();
    std::unique_ptr<PixelSurface> resized = PixelSurface::create(targetWidth, targetHeight, 16);
    if (!resized || !resized->stretchFrom(*picture, {0, 0, picture->width(), picture->height()})) {
        setLastError("bitmap does not scale");
        return nullptr;
    }
    return resized;
}

std::unique_ptr<PixelSurface> loadBitmapResource(int id, std::int32_t width, std::int32_t height) {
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
