// Flat polygon filling by two integer edge walkers, and back-face removal.
#pragma once

#include <cstdint>
#include <span>

#include "vector/object_set.h"

// Bytes of a locked 16-bit pixel buffer: height rows of rowPixels pixels, rows pitch bytes apart.
struct PixelTarget {
    std::uint8_t* buffer = nullptr;
    std::int32_t rowPixels = 0;
    std::int32_t height = 0;
    std::int64_t pitch = 0;
};

// Fills the outline through the corners' screen positions by storing the colour into single bytes.
// Nothing is drawn for fewer than two corners, for a corner whose truncated position lies outside the
// target, or for a target that is not a usable buffer (no pixels, or a pitch shorter than a row).
void fillPolygon(std::span<const Vertex3D* const> corners, std::uint8_t colour, const PixelTarget& target);
