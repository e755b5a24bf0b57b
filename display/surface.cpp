// Lock, unlock, fill and colour-keyed blit shared by every surface, and the default palette.
#include "display/surface.h"

#include <limits>

namespace {

// Rectangles whose far edge would not fit 32 bits cannot be drawn anywhere.
bool fitsInt32(std::int64_t value) {
    // Both bounds are checked because blit widens the sums to 64 bits first: x = 2147483000 with
    // width 1000 gives 2147484000, above the 32-bit maximum, so blit returns 0 instead of building
    // a wrapped rectangle.
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

std::uint8_t* Surface::lock() {
    // A second lock while locked hands back the stored pointer without locking the platform
    // surface again.
    if (lockedBits != nullptr) return lockedBits;
    if (surface == nullptr) return nullptr;
    std::int32_t rowBytes = 0;
    std::uint8_t* bits = surface->lock(rowBytes);
    if (bits == nullptr) return nullptr;
    // Pitch and lockedBits are set only after the platform lock succeeded, so a failed lock leaves
    // pitch at 0 and the surface unlocked.
    pitch = rowBytes;
    lockedBits = bits;
    return lockedBits;
}

int Surface::unlock() {
    if (lockedBits == nullptr) return 0;
    // When the platform unlock fails, lockedBits stays set, so lock keeps returning the same
    // pointer and a later unlock can try again.
    if (!surface->unlock()) return 0;
    lockedBits = nullptr;
    pitch = 0;
    return 1;
}

int Surface::fill(std::uint32_t colour) {
    if (surface == nullptr) return 0;
    surface->fill(colour);
    return 1;
}

int Surface::blit(Surface& destination, std::int32_t x, std::int32_t y, std::int32_t blitWidth,
                  std::int32_t blitHeight, std::int32_t sourceX, std::int32_t sourceY) {
    if (surface == nullptr || destination.surface == nullptr) return 0;
    // The rectangles are built from edges, not sizes: x = 10 with width 32 gives a right edge of
    // 42.
    const std::int64_t right = static_cast<std::int64_t>(x) + blitWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(y) + blitHeight;
    const std::int64_t sourceRight = static_cast<std::int64_t>(sourceX) + blitWidth;
    const std::int64_t sourceBottom = static_cast<std::int64_t>(sourceY) + blitHeight;
    if (!fitsInt32(right) || !fitsInt32(bottom) || !fitsInt32(sourceRight) || !fitsInt32(sourceBottom))
        return 0;
    const platform::ClipRect destinationRect{x, y, static_cast<std::int32_t>(right),
                                             static_cast<std::int32_t>(bottom)};
    const platform::ClipRect sourceRect{sourceX, sourceY, static_cast<std::int32_t>(sourceRight),
                                        static_cast<std::int32_t>(sourceBottom)};
    return surface->blit(*destination.surface, destinationRect, sourceRect) ? 1 : 0;
}

void buildDefaultPalette(platform::Palette& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The level is 4 × (i mod 64), at most 252, so it fits a byte. Entry 130 falls in the
        // third ramp (128 to 191) with level 4 × 2 = 8, so it is blue 8.
        const auto level = static_cast<std::uint8_t>(4 * (i % 64));
        platform::PaletteEntry entry{0, 0, 0, PaletteNoCollapse};
        if (i < 64) {
            entry.red = level;
        } else if (i < 128) {
            entry.green = level;
        } else if (i < 192) {
            entry.blue = level;
        } else {
            // Every index from 192 on is grey, so each of its three channels gets the same level.
            entry.red = entry.green = entry.blue = level;
        }
        entries[i] = entry;
    }
}
