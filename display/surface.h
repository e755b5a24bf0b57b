// Drawing surfaces: what every drawable shares (lock, fill, keyed blit, bitmaps).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixel_surface.h"

// Flags byte of every default palette entry.
constexpr std::uint8_t PaletteNoCollapse = 4;

// A bitmap is named by its resource number or, when the number is 0, by a file path.
struct BitmapName {
    int resourceId = 0; // used when not 0; a missing resource is not looked for as a file
    std::string path;   // tried when resourceId is 0
};

class Surface {
  public:
    Surface() = default;
    virtual ~Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // First pixel, or null (no surface, or the lock failed); a second lock returns the same pointer.
    std::uint8_t* lock();
    // 1, or 0 when not locked.
    int unlock();
    // Fills the whole surface with a raw pixel value; 1, or 0 when there is no surface.
    int fill(std::uint32_t colour);
    // Copies width x height from (sourceX, sourceY) onto destination at (x, y); source pixels of value 0
    // are skipped. Onto a display the copy is cut to its clip list. 1, or 0 when the copy failed
    // (no surface, a locked surface, a rectangle outside a surface that has no clip list).
    int blit(Surface& destination, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::int32_t sourceX, std::int32_t sourceY);
    // Scales the bitmap's source rectangle (0 width or height: the whole bitmap) over the whole surface.
    // 1, or 0 when there is no bitmap or surface, the surface is locked or the rectangle leaves the bitmap.
    int drawBitmap(const platform::PixelSurface* bitmap, std::int32_t sourceX, std::int32_t sourceY,
                   std::int32_t sourceWidth, std::int32_t sourceHeight);
    // Loads a bitmap (0 x 0: its own size, else scaled to width x height) and draws it over the whole
    // surface. 1 when it was loaded and drawn, else 0 and the surface keeps what it held.
    int loadBitmap(const BitmapName& name, std::int32_t width, std::int32_t height);

    // The surface drawing goes to: the back buffer of a display, the surface itself otherwise.
    platform::PixelSurface* surface = nullptr;
    // The default palette, built only for 8-bit surfaces.
    platform::Palette paletteEntries{};
    std::int32_t pitch = 0; // bytes per row while locked, else 0
    std::int32_t bitsPerPixel = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* lockedBits = nullptr;
};

// Red, green, blue and grey ramps of 64 levels each (level 4 x (i mod 64)), flags PaletteNoCollapse.
void buildDefaultPalette(platform::Palette& entries);

// Reads a bitmap by resource number, or from a file when the name is a path; null when absent or bad.
std::unique_ptr<platform::PixelSurface> loadBitmapByName(const BitmapName& name, std::int32_t width,
                                                         std::int32_t height);
