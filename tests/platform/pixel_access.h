// Reading and writing single 5-6-5 pixels of platform surfaces in tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/pixel_surface.h"

// Finds the byte offset as pitch × y plus 2 bytes per 16-bit pixel. For pitch 16 at (3, 2) that is
// 32 + 6 = 38. The lock result is not checked, so the surface must not already be locked.
inline std::uint16_t readPixel(platform::PixelSurface& surface, std::int32_t x, std::int32_t y) {
    std::int32_t pitch = 0;
    const std::uint8_t* bits = surface.lock(pitch);
    std::uint16_t value = 0;
    // The row offset is widened to ptrdiff_t before the multiply, so tall surfaces cannot overflow
    // int here.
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
