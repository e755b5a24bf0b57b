// Reading and writing 5-6-5 pixels in tests: single pixels of platform and display surfaces, every pixel of
// a surface in turn, and a whole surface as a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/surface.h"
#include "platform/pixel_surface.h"

inline std::uint16_t readPixel(platform::PixelSurface& surface, std::int32_t x, std::int32_t y) {
    std::int32_t pitch = 0;
    const std::uint8_t* bits = surface.lock(pitch);
    std::uint16_t value = 0;
    std::memcpy(&value, bits + static_cast<std::ptrdiff_t>(pitch) * y + 2 * x, sizeof value);
    surface.unlock();
    return value;
}

inline void writePixel(platform::PixelSurface& surface, std::int32_t x, std::int32_t y, std::uint16_t value) {
    std::int32_t pitch = 0;
    std::uint8_t* bits = surface.lock(pitch);
    std::memcpy(bits + static_cast<std::ptrdiff_t>(pitch) * y + 2 * x, &value, sizeof value);
    surface.unlock();
}

// Into a buffer already locked with this pitch.
inline void writePixel(std::uint8_t* bits, std::int32_t pitch, std::int32_t x, std::int32_t y,
                       std::uint16_t value) {
    std::memcpy(bits + static_cast<std::ptrdiff_t>(pitch) * y + 2 * x, &value, sizeof value);
}

// The display surfaces below, each under a lock of its own.
inline std::uint16_t readPixel(Surface& surface, std::int32_t x, std::int32_t y) {
    const std::uint8_t* bits = surface.lock();
    std::uint16_t value = 0;
    std::memcpy(&value, bits + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x, sizeof value);
    surface.unlock();
    return value;
}

inline void writePixel(Surface& surface, std::int32_t x, std::int32_t y, std::uint16_t value) {
    std::uint8_t* bits = surface.lock();
    writePixel(bits, surface.pitch, x, y, value);
    surface.unlock();
}

// Calls visit(x, y, value) for every pixel of the surface.
template <typename Visit> void forEachPixel(Surface& surface, Visit visit) {
    const std::uint8_t* bits = surface.lock();
    for (std::int32_t y = 0; y < surface.height; ++y) {
        for (std::int32_t x = 0; x < surface.width; ++x) {
            std::uint16_t value = 0;
            std::memcpy(&value, bits + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x, sizeof value);
            visit(x, y, value);
        }
    }
    surface.unlock();
}

// Every pixel of a surface, row by row without padding.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;

    std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Empty when the surface cannot be locked.
inline Picture readPicture(platform::PixelSurface& surface) {
    Picture picture;
    picture.width = surface.width();
    picture.height = surface.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    std::int32_t pitch = 0;
    const std::uint8_t* bits = surface.lock(pitch);
    if (bits == nullptr) return {};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)],
                    bits + static_cast<std::ptrdiff_t>(pitch) * y,
                    static_cast<std::size_t>(picture.width) * 2);
    }
    surface.unlock();
    return picture;
}
