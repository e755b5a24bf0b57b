// Windows bitmaps (BMP) from resources or files, decoded into 5-6-5 pixel surfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/pixel_surface.h"

namespace platform {

// Largest bitmap file we read, the largest side and the most pixels we accept.
constexpr std::size_t maxBitmapFileBytes = 64u << 20;
constexpr std::int32_t maxBitmapSide = 8192;
constexpr std::int64_t maxBitmapPixels = std::int64_t{1} << 24;

// Decodes BMP bytes into 5-6-5 (palette black becomes 0). A width and height other than 0 x 0 scale the
// picture to that size. Null for bytes that are not a sane BMP, with the reason in lastError().
std::unique_ptr<PixelSurface> decodeBitmap(std::span<const std::uint8_t> bytes, std::int32_t width,
                                           std::int32_t height);

// Bitmap resource by number; null when there is none or it does not decode.
std::unique_ptr<PixelSurface> loadBitmapResource(int id, std::int32_t width, std::int32_t height);

// Bitmap file by path; null when it cannot be read or does not decode.
std::unique_ptr<PixelSurface> loadBitmapFile(const std::string& path, std::int32_t width,
                                             std::int32_t height);

} // namespace platform
