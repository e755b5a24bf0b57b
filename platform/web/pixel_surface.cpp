// Pixel buffers of our own in the browser: plain memory in 5-6-5 or 8-bit indexed, locks, fills, clipped
// colour-keyed copies and nearest-neighbour scaling.
#include "platform/pixel_surface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Rectangles are half-open, with right and bottom excluded, so one whose left equals its right
// holds no pixels.
bool isEmpty(const ClipRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The overlap of two rectangles; when they do not meet, the result is empty by isEmpty's test
// rather than reported.
ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool contains(const ClipRect& outer, const ClipRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Copies a block row by row. Unkeyed rows go in one memcpy; keyed rows go pixel by pixel, skipping
// every source pixel equal to the key truncated to the pixel's width. Pitches are 64-bit so that
// row times pitch cannot overflow.
template <typename Pixel>
void copyKeyed(const std::uint8_t* source, std::int64_t sourcePitch, std::uint8_t* destination,
               std::int64_t destinationPitch, std::int32_t width, std::int32_t height, bool keyed,
               std::uint32_t key) {
    for (std::int32_t row = 0; row < height; ++row) {
        const auto* from = reinterpret_cast<const Pixel*>(source + row * sourcePitch);
        auto* to = reinterpret_cast<Pixel*>(destination + row * destinationPitch);
        if (!keyed) {
            std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(Pixel));
            continue;
        }
        const auto transparent = static_cast<Pixel>(key);
        for (std::int32_t column = 0; column < width; ++column) {
            if (from[column] != transparent) to[column] = from[column];
        }
    }
}

// Where each of `count` target pixels samples a run of `sourceCount`: 16.16 fixed point starting half a step
// in, the stepping the desktop build's scaler uses.
std::vector<std::int32_t> nearestSamples(std::int32_t sourceCount, std::int32_t count) {
    std::vector<std::int32_t> samples(static_cast<std::size_t>(count));
    // Example: 320 source columns onto 640 targets give a step of 32768, half a pixel; positions
    // start at 16384 and sample 0, 0, 1, 1 and so on.
    const std::uint32_t step =
        (static_cast<std::uint32_t>(sourceCount) << 16) / static_cast<std::uint32_t>(count);
    std::uint32_t position = step / 2;
    for (std::int32_t i = 0; i < count; ++i) {
        samples[static_cast<std::size_t>(i)] =
            std::min(static_cast<std::int32_t>(position >> 16), sourceCount - 1);
        position += step;
    }
    return samples;
}

// The palette entry closest to a 5-6-5 colour (its channels widened to 8 bits) by squared distance; the
// first of equals.
std::uint8_t nearestColour(const Palette& palette, std::uint16_t value) {
    const auto widen = [](std::uint32_t channel, int bits) {
        return static_cast<std::int32_t>(channel << (8 - bits) | channel >> (2 * bits - 8));
    };
    const std::int32_t red = widen(value >> 11, 5);
    const std::int32_t green = widen(value >> 5 & 63, 6);
    const std::int32_t blue = widen(value & 31, 5);
    // Starting at the largest value means the first entry is always taken; an empty palette gives
    // index 0.
    std::int64_t best = INT64_MAX;
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::int64_t dr = palette[i].red - red;
        const std::int64_t dg = palette[i].green - green;
        const std::int64_t db = palette[i].blue - blue;
        const std::int64_t distance = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the earlier index when distances tie.
        if (distance < best) {
            best = distance;
            index = static_cast<std::uint8_t>(i);
        }
    }
    return index;
}

} // namespace

PixelSurface::PixelSurface(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel)
    : surfaceWidth(width), surfaceHeight(height), depth(bitsPerPixel) {
    // Rows start on four-byte boundaries, as on the desktop.
    pitch = (width * (bitsPerPixel / 8) + 3) & ~3;
    // A new surface starts all zero, padding included.
    pixels.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), 0);
}

std::unique_ptr<PixelSurface> PixelSurface::create(std::int32_t width, std::int32_t height,
                                                   std::int32_t bitsPerPixel) {
    // Sides outside 1 to maxSide, or a depth other than 8 or 16, give null with no error text;
    // callers such as GraphicsDevice set their own.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) return nullptr;
    if (bitsPerPixel != 8 && bitsPerPixel != 16) return nullptr;
    return std::make_unique<PixelSurface>(width, height, bitsPerPixel);
}

PixelSurface::~PixelSurface() = default;

std::int32_t PixelSurface::width() const {
    return surfaceWidth;
}

std::int32_t PixelSurface::height() const {
    return surfaceHeight;
}

std::int32_t PixelSurface::bitsPerPixel() const {
    return depth;
}

std::uint8_t* PixelSurface::lock(std::int32_t& rowPitch) {
    // Locks do not nest: a second lock gets null and leaves rowPitch untouched. While the surface
    // is locked, fill, blit and stretchFrom refuse it.
    if (locked) return nullptr;
    locked = true;
    rowPitch = pitch;
    return pixels.data();
}

bool PixelSurface::unlock() {
    // Unlocking an unlocked surface reports false and changes nothing.
    if (!locked) return false;
    locked = false;
    return true;
}

bool PixelSurface::fill(std::uint32_t colour) {
    if (locked) return false;
    // An 8-bit fill covers the whole buffer, row padding too.
    if (depth == 8) {
        std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(colour));
        return true;
    }
    // A 16-bit fill writes only the width of each row and leaves the padding as it was.
    for (std::int32_t row = 0; row < surfaceHeight; ++row) {
        auto* to = reinterpret_cast<std::uint16_t*>(pixels.data() + static_cast<std::ptrdiff_t>(row) * pitch);
        std::fill_n(to, surfaceWidth, static_cast<std::uint16_t>(colour));
    }
    return true;
}

void PixelSurface::setColourKey(std::uint32_t key) {
    // Once set, the key stays on: every later blit from this surface skips pixels of that value.
    hasColourKey = true;
    colourKey = key;
}

bool PixelSurface::setPalette(const Palette& palette) {
    // Only an indexed surface takes a palette; a 16-bit one refuses it.
    if (depth != 8) return false;
    colours = palette;
    return true;
}

bool PixelSurface::blit(PixelSurface& destination, const ClipRect& destinationRect,
                        const ClipRect& sourceRect) {
    // The source is this surface. Both surfaces must be unlocked and of one depth, since no
    // conversion is done.
    if (locked || destination.locked || depth != destination.depth) return false;
    const std::int64_t width = static_cast<std::int64_t>(sourceRect.right) - sourceRect.left;
    const std::int64_t height = static_cast<std::int64_t>(sourceRect.bottom) - sourceRect.top;
    // Sizes are worked out in 64 bits, so extreme coordinates cannot overflow the subtraction; an
    // empty or inverted source rectangle is refused.
    if (width <= 0 || height <= 0) return false;
    // There is no scaling: the destination rectangle must be the same size as the source.
    if (static_cast<std::int64_t>(destinationRect.right) - destinationRect.left != width ||
        static_cast<std::int64_t>(destinationRect.bottom) - destinationRect.top != height) {
        return false;
    }
    if (!contains({0, 0, surfaceWidth, surfaceHeight}, sourceRect)) return false;
    const ClipRect destinationBounds{0, 0, destination.surfaceWidth, destination.surfaceHeight};
    const bool clipped = destination.clipper != nullptr && destination.clipper->hasRegion;
    // The source rectangle must lie wholly inside this surface. Without a clip region the
    // destination rectangle must fit the destination too; with one, it may hang off the edge,
    // since each piece is cut to the surface bounds below.
    if (!clipped && !contains(destinationBounds, destinationRect)) return false;

    const std::int64_t bytesPerPixel = depth / 8;
    const std::uint8_t* source =
        pixels.data() + static_cast<std::int64_t>(sourceRect.top) * pitch + sourceRect.left * bytesPerPixel;
    std::int64_t sourcePitch = pitch;
    // A copy within one surface reads from a snapshot so overlapping rectangles come out right.
    std::vector<std::uint8_t> snapshot;
    if (&destination == this) {
        const std::int64_t rowBytes = width * bytesPerPixel;
        snapshot.resize(static_cast<std::size_t>(rowBytes * height));
        for (std::int64_t row = 0; row < height; ++row) {
            std::memcpy(snapshot.data() + row * rowBytes, source + row * pitch,
                        static_cast<std::size_t>(rowBytes));
        }
        source = snapshot.data();
        sourcePitch = rowBytes;
    }
    auto copyPiece = [&](const ClipRect& piece) {
        // A piece's offset inside the destination rectangle is the same offset inside the source
        // block. For example, destination left 10 and piece left 14 read from 4 pixels into the
        // source rectangle.
        const std::int64_t offsetX = static_cast<std::int64_t>(piece.left) - destinationRect.left;
        const std::int64_t offsetY = static_cast<std::int64_t>(piece.top) - destinationRect.top;
        const std::uint8_t* from = source + offsetY * sourcePitch + offsetX * bytesPerPixel;
        std::uint8_t* to = destination.pixels.data() +
                           static_cast<std::int64_t>(piece.top) * destination.pitch +
                           piece.left * bytesPerPixel;
        const std::int32_t pieceWidth = piece.right - piece.left;
        const std::int32_t pieceHeight = piece.bottom - piece.top;
        if (bytesPerPixel == 2) {
            copyKeyed<std::uint16_t>(from, sourcePitch, to, destination.pitch, pieceWidth, pieceHeight,
                                     hasColourKey, colourKey);
        } else {
            copyKeyed<std::uint8_t>(from, sourcePitch, to, destination.pitch, pieceWidth, pieceHeight,
                                    hasColourKey, colourKey);
        }
    };
    if (!clipped) {
        copyPiece(destinationRect);
        return true;
    }
    // Each region rectangle is cut with the destination rectangle and the surface bounds, and
    // pieces that come out empty are skipped. The blit reports success even when no piece is left.
    for (const ClipRect& allowed : destination.clipper->region.rectangles) {
        const ClipRect piece = intersect(intersect(destinationRect, allowed), destinationBounds);
        if (!isEmpty(piece)) copyPiece(piece);
    }
    return true;
}

bool PixelSurface::stretchFrom(const PixelSurface& source, const ClipRect& sourceRect) {
    // Scales the source rectangle onto the whole of this surface, taking the nearest source pixel
    // for each target pixel.
    if (locked || source.locked || isEmpty(sourceRect)) return false;
    if (!contains({0, 0, source.surfaceWidth, source.surfaceHeight}, sourceRect)) return false;
    // Pictures are 5-6-5; an indexed source is refused, an indexed target takes the nearest palette colours.
    if (source.depth != 16) return false;
    // Columns and rows are sampled separately, then fetched relative to the source rectangle's
    // top-left corner.
    const std::vector<std::int32_t> columns =
        nearestSamples(sourceRect.right - sourceRect.left, surfaceWidth);
    const std::vector<std::int32_t> rows = nearestSamples(sourceRect.bottom - sourceRect.top, surfaceHeight);
    for (std::int32_t y = 0; y < surfaceHeight; ++y) {
        const auto* from =
            reinterpret_cast<const std::uint16_t*>(
                source.pixels.data() +
                static_cast<std::ptrdiff_t>(sourceRect.top + rows[static_cast<std::size_t>(y)]) *
                    source.pitch) +
            sourceRect.left;
        std::uint8_t* to = pixels.data() + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::int32_t x = 0; x < surfaceWidth; ++x) {
            const std::uint16_t value = from[columns[static_cast<std::size_t>(x)]];
            if (depth == 16) {
                std::memcpy(to + 2 * x, &value, sizeof value);
            } else {
                // An indexed target maps each sample through this surface's own palette, which is
                // searched in full for every pixel.
                to[x] = nearestColour(colours, value);
            }
        }
    }
    return true;
}

} // namespace platform
