// Off-screen surfaces: pictures and CPU drawing areas in the display's format, keyed on black.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace platform {
class GraphicsDevice;
}

// Where an off-screen surface should live; both end up in CPU memory here.
constexpr std::uint32_t CapsSystemMemory = 0x800;
constexpr std::uint32_t CapsVideoMemory = 0x4000;

// Off-screen surfaces: pictures and CPU drawing areas, colour-keyed on black.
class OffscreenSurface : public Surface {
  public:
    // A width x height surface in the display's format with source colour key 0. caps is
    // CapsVideoMemory or CapsSystemMemory (both live in CPU memory). 1, or 0 when no device or a bad size.
    int create(platform::GraphicsDevice* directDraw, std::int32_t width, std::int32_t height,
               std::uint32_t caps);
    // Creates the surface at the bitmap's own size and draws the bitmap into it; 1, or 0 when the bitmap
    // is absent or bad or the surface could not be made.
    int createFromBitmap(platform::GraphicsDevice* directDraw, const BitmapName& name, std::uint32_t caps);
};
