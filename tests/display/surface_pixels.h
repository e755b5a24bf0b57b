// Pixel access to surfaces for the display tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "display/surface.h"
#include "tests/platform/pixel_access.h"

// Reads the raw 16-bit value at (x, y), two bytes per pixel and pitch bytes per row, under its own
// lock; memcpy avoids an unaligned 16-bit read.
inline std::uint16_t readPixel(Surface& surface, std::int32_t x, std::int32_t y) {
    const std::uint8_t* bits = surface.lock();
    std::uint16_t value = 0;
    std::memcpy(&value, bits + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x, sizeof value);
    surface.unlock();
    return value;
}

// Writes the raw 16-bit value at the same offset, locking and unlocking around it.
inline void writePixel(Surface& surface, std::int32_t x, std::int32_t y, std::uint16_t value) {
    std::uint8_t* bits = surface.lock();
    std::memcpy(bits + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x, &value, sizeof value);
    surface.unlock();
}
