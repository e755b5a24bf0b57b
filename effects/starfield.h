// The star band: 200 stars drifting right at four speeds in an off-screen band under the background.
#pragma once

#include <cstdint>
#include <vector>

#include "display/offscreen_surface.h"

struct Star {
    std::int32_t x = 0;     // column in the band, 0 to width - 1
    std::int32_t y = 0;     // row in the band, 0 to height - 1
    std::int32_t layer = 0; // 0 (fastest, brightest) to 4 (never moves, never drawn)
};

// Layers 0 to 3 move and show; layer 4 holds stars that stay dark.
constexpr std::int32_t starLayerCount = 5;
constexpr std::int32_t starSpeeds[starLayerCount] = {4, 3, 2, 1, 0};
// Grey levels in 5-6-5 for the visible layers, brightest first.
constexpr std::uint16_t starColours[starLayerCount - 1] = {0xFFFF, 0xD6BA, 0xAD75, 0x8430};

class Starfield {
  public:
    OffscreenSurface band;
    std::int32_t starCount = 0;
    std::vector<Star> stars;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Makes the band (cleared to 0) and places the stars; a band that cannot be made leaves the
    // stars moving unseen. Counts and sizes below 1 give no stars. Returns 1.
    int create(platform::GraphicsDevice* directDraw, std::int32_t starCount, std::int32_t width,
               std::int32_t height);

    // Moves the stars one frame, plots them into the band, copies width x height from
    // (sourceX, sourceY) of the band onto destination at (x, y) and clears the band. Returns 1.
    int draw(Surface& destination, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::int32_t sourceX, std::int32_t sourceY);

    // Stores colour at byte offset pitch x y + 2 x x from pixels. Returns 1.
    static int plotPixel(std::uint8_t* pixels, std::int32_t pitch, std::int32_t x, std::int32_t y,
                         std::uint16_t colour);
};
