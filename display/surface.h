// Drawing surfaces: the display with its back buffer, and off-screen pictures and drawing areas.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class GraphicsDevice;
class PixelSurface;
class Window;
struct ClipRect;
} // namespace platform

// Where an off-screen surface should live; both end up in CPU memory here.
constexpr std::uint32_t CapsOffscreenPlain = 0x40;
constexpr std::uint32_t CapsSystemMemory = 0x800;
constexpr std::uint32_t CapsVideoMemory = 0x4000;

// A bitmap is named by its resource number or, when no such resource exists, by a file path.
struct BitmapName {
    int resourceId = 0;   // used when not 0
    std::string path;     // tried when resourceId is 0
};

class Surface {
public:
    Surface();
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // First pixel, or null; a second lock returns the same pointer.
    std::uint8_t* lock();
    // 1, or 0 when not locked.
    int unlock();
    // Fills the whole surface with a raw 5-6-5 value; returns 1.
    int fill(std::uint32_t colour);
    // Copies width x height from (sourceX, sourceY) onto destination at (x, y); value 0 is transparent.
    int blit(Surface& destination, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::int32_t sourceX, std::int32_t sourceY);
    // Scales the bitmap's source rectangle (0 width or height: the whole bitmap) over the whole surface.
    int drawBitmap(const platform::PixelSurface* bitmap, std::int32_t sourceX, std::int32_t sourceY,
                   std::int32_t sourceWidth, std::int32_t sourceHeight);
    // Loads a bitmap (0 x 0: its own size) and draws it over the whole surface.
    int loadBitmap(const BitmapName& name, std::int32_t width, std::int32_t height);

    platform::PixelSurface* surface = nullptr;
    std::int32_t pitch = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* lockedBits = nullptr;
};
