// Helpers for the effects tests: a headless screen clipped like the intro's, and pixel access to surfaces.
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "display/display_surface.h"
#include "display/surface.h"
#include "platform/window.h"

// A headless 640 x 480 display whose back buffer is clipped to the screen and cleared to 0.
inline void createScreen(DisplaySurface& screen) {
    platform::useDummyDrivers();
    ASSERT_EQ(screen.create(nullptr, 640, 480, 16, 0), 1);
    const platform::ClipRect whole{0, 0, 640, 480};
    ASSERT_EQ(screen.setClipList(1, &whole), 1);
    screen.fill(0);
}

// Raw 5-6-5 pixel of a surface, read under a lock of its own.
inline std::uint16_t pixelAt(Surface& surface, std::int32_t x, std::int32_t y) {
    const std::uint8_t* pixels = surface.lock();
    std::uint16_t value = 0;
    std::memcpy(&value, pixels + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x, sizeof value);
    surface.unlock();
    return value;
}

// Calls visit(x, y, value) for every pixel of the surface.
template <typename Visit> void forEachPixel(Surface& surface, Visit visit) {
    const std::uint8_t* pixels = surface.lock();
    for (std::int32_t y = 0; y < surface.height; ++y) {
        for (std::int32_t x = 0; x < surface.width; ++x) {
            std::uint16_t value = 0;
            std::memcpy(&value, pixels + static_cast<std::ptrdiff_t>(surface.pitch) * y + 2 * x,
                        sizeof value);
            visit(x, y, value);
        }
    }
    surface.unlock();
}

inline void setPixel(std::uint8_t* pixels, std::int32_t pitch, std::int32_t x, std::int32_t y,
                     std::uint16_t value) {
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(pitch) * y + 2 * x, &value, sizeof value);
}
