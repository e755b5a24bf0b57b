// BMP decoding through SDL's loader, with the header checked first so bad bytes fail before any allocation.
#include "platform/bitmap.h"

#include <SDL.h>

#include <fstream>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/error.h"
#include "platform/resources.h"

namespace platform {

// A zero width or height keeps that side of the decoded picture, and any other value rescales it:
// a 64 x 32 bitmap asked for as 128 x 0 comes back as 128 x 32.
std::unique_ptr<PixelSurface> decodeBitmap(std::span<const std::uint8_t> bytes, std::int32_t width,
                                           std::int32_t height) {
    if (width < 0 || height < 0 || width > maxBitmapSide || height > maxBitmapSide) {
        setLastError("bitmap size out of range");
        return nullptr;
    }
    // Bytes that fail these checks never reach SDL's loader.
    if (bytes.size() > maxBitmapFileBytes || !bitmapHeaderIsSane(bytes)) {
        setLastError("not a bitmap of a supported size");
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 tells SDL_LoadBMP_RW to close the stream itself, whether or not decoding succeeds, so
    // no path here frees it.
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
    // SDL's own key and blending are turned off so that SDL copies of this surface overwrite
    // pixels; keyed copies go through PixelSurface::blit, which compares raw values instead.
    SDL_SetColorKey(converted, SDL_FALSE, 0);
    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
    auto picture = std::make_unique<PixelSurface>(converted);
    // When neither side is asked for, or both already match, the decoded surface is returned
    // without a second pass.
    if ((width == 0 && height == 0) || (width == picture->width() && height == picture->height()))
        return picture;

    std::int32_t targetWidth = width != 0 ? width : picture->width();
    std::int32_t targetHeight = height != 0 ? height : picture->height();
    std::unique_ptr<PixelSurface> resized = PixelSurface::create(targetWidth, targetHeight, 16);
    // Both surfaces are 5-6-5 here, so stretchFrom takes its direct same-format scaling path over
    // the whole picture.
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
    // The gcount test keeps the last partial chunk, the read that sets the fail bit. Checking the
    // size after each chunk stops an oversized file at most one chunk past the cap.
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
