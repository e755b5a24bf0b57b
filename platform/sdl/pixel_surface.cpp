// Pixel buffers over SDL surfaces: lock bookkeeping, colour fills, clipped colour-keyed copies, scaling.
#include "platform/pixel_surface.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

// Right and bottom are exclusive, so {2, 2, 2, 5} is empty because it has zero width, and so is
// any inverted rectangle.
bool isEmpty(const ClipRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Disjoint inputs give an inverted result, for example {0, 0, 10, 10} with {20, 0, 30, 10} gives
// {20, 0, 10, 10}; callers test the result with isEmpty.
ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Edges may touch, so a rectangle equal to the bounds counts as contained.
bool contains(const ClipRect& outer, const ClipRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

ClipRect boundsOf(const SDL_Surface* surface) {
    return {0, 0, surface->w, surface->h};
}

// One rectangle of pixels in memory: where it starts and how far apart its rows are.
struct PixelRows {
    const std::uint8_t* first;
    // Signed and 64-bit, so the row times pitch products below are computed without int overflow.
    std::int64_t pitch;
};

// Without a key, each row is a single memcpy. With a key, the key is truncated to the pixel type
// and pixels equal to it leave the destination untouched: key 0x1F on an 8-bit surface skips index
// 31, and key 0x10000 on a 16-bit surface becomes 0.
template <typename Pixel>
void copyKeyed(PixelRows source, std::uint8_t* destination, std::int64_t destinationPitch, std::int32_t width,
               std::int32_t height, bool keyed, std::uint32_t key) {
    for (std::int32_t row = 0; row < height; ++row) {
        const auto* from = reinterpret_cast<const Pixel*>(source.first + row * source.pitch);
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

// Byte address of pixel (x, y): with a pitch of 1280 and 2 bytes per pixel, (3, 2) is 2 * 1280 + 3
// * 2 = 2566 bytes in. There is no bounds check; callers pass points inside the surface.
std::uint8_t* pixelAt(SDL_Surface* surface, std::int32_t x, std::int32_t y) {
    return static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::int64_t>(y) * surface->pitch +
           static_cast<std::int64_t>(x) * surface->format->BytesPerPixel;
}

} // namespace

std::unique_ptr<PixelSurface> PixelSurface::create(std::int32_t width, std::int32_t height,
                                                   std::int32_t bitsPerPixel) {
    // Any depth other than 8 or 16 leaves the format at 0 and is refused.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) return nullptr;
    Uint32 format = 0;
    if (bitsPerPixel == 16) format = SDL_PIXELFORMAT_RGB565;
    if (bitsPerPixel == 8) format = SDL_PIXELFORMAT_INDEX8;
    if (format == 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format);
    if (surface == nullptr) return nullptr;
    // With blending off, SDL copies out of this surface, as in stretchFrom and format conversion,
    // overwrite pixels instead of mixing them.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    return std::make_unique<PixelSurface>(surface);
}

PixelSurface::~PixelSurface() {
    SDL_FreeSurface(surface);
}

std::int32_t PixelSurface::width() const {
    return surface->w;
}

std::int32_t PixelSurface::height() const {
    return surface->h;
}

std::int32_t PixelSurface::bitsPerPixel() const {
    return surface->format->BitsPerPixel;
}

// No SDL lock is taken. The flag only makes fill, blit, stretchFrom and showFrame refuse to run
// while the caller holds the pointer.
std::uint8_t* PixelSurface::lock(std::int32_t& pitch) {
    if (locked) return nullptr;
    locked = true;
    pitch = surface->pitch;
    return static_cast<std::uint8_t*>(surface->pixels);
}

bool PixelSurface::unlock() {
    if (!locked) return false;
    locked = false;
    return true;
}

bool PixelSurface::fill(std::uint32_t colour) {
    if (locked) return false;
    // Clearing to black is nearly every fill, and memset does it about three times faster than SDL_FillRect.
    if (colour == 0) {
        // Writing row by row leaves the padding past each row alone. On an 8-bit surface, a colour
        // of 0 means palette index 0.
        const auto rowBytes = static_cast<std::size_t>(surface->w) * surface->format->BytesPerPixel;
        for (int row = 0; row < surface->h; ++row) {
            std::memset(pixelAt(surface, 0, row), 0, rowBytes);
        }
        return true;
    }
    // The colour is used raw, as 5-6-5 bits or a palette index, with no mapping through
    // SDL_MapRGB.
    return SDL_FillRect(surface, nullptr, colour) == 0;
}

// No method here clears the key, so every later blit from this surface is keyed.
void PixelSurface::setColourKey(std::uint32_t key) {
    hasColourKey = true;
    colourKey = key;
}

bool PixelSurface::setPalette(const Palette& palette) {
    // Only INDEX8 surfaces carry an SDL palette. The entries' flags are ignored, and every colour
    // is made opaque.
    if (surface->format->palette == nullptr) return false;
    SDL_Color colours[256];
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
    }
    return SDL_SetPaletteColors(surface->format->palette, colours, 0, 256) == 0;
}

bool PixelSurface::blit(PixelSurface& destination, const ClipRect& destinationRect,
                        const ClipRect& sourceRect) {
    if (locked || destination.locked) return false;
    // Only the pixel width is compared, and pixels are copied raw with no format conversion.
    if (surface->format->BytesPerPixel != destination.surface->format->BytesPerPixel) return false;
    // The widths are computed in 64 bits so that right minus left cannot overflow even at extreme
    // int32 coordinates.
    std::int64_t width = static_cast<std::int64_t>(sourceRect.right) - sourceRect.left;
    std::int64_t height = static_cast<std::int64_t>(sourceRect.bottom) - sourceRect.top;
    if (width <= 0 || height <= 0) return false;
    if (static_cast<std::int64_t>(destinationRect.right) - destinationRect.left != width ||
        static_cast<std::int64_t>(destinationRect.bottom) - destinationRect.top != height) {
        return false;
    }
    // The source is never clipped: it must lie wholly inside this surface, even when the
    // destination has a clipper.
    if (!contains(boundsOf(surface), sourceRect)) return false;

    const ClipRect destinationBounds = boundsOf(destination.surface);
    const bool clipped = destination.clipper != nullptr && destination.clipper->hasRegion;
    // With a region attached, destinationRect may reach outside the destination; each piece is cut
    // back to the destination's bounds below.
    if (!clipped && !contains(destinationBounds, destinationRect)) return false;

    // A copy within one surface reads from a snapshot so overlapping rectangles come out right.
    std::vector<std::uint8_t> snapshot;
    PixelRows source{pixelAt(surface, sourceRect.left, sourceRect.top), surface->pitch};
    const std::int64_t bytesPerPixel = surface->format->BytesPerPixel;
    // Only a copy within the same surface pays for the snapshot.
    if (&destination == this) {
        const std::int64_t rowBytes = width * bytesPerPixel;
        snapshot.resize(static_cast<std::size_t>(rowBytes * height));
        for (std::int64_t row = 0; row < height; ++row) {
            std::memcpy(snapshot.data() + row * rowBytes, source.first + row * source.pitch,
                        static_cast<std::size_t>(rowBytes));
        }
        // Snapshot rows are packed, so their pitch is exactly rowBytes.
        source = {snapshot.data(), rowBytes};
    }

    auto copyPiece = [&](const ClipRect& piece) {
        // A piece's offset inside destinationRect picks the matching source pixel: a piece
        // starting at (15, 20) in a destination rectangle starting at (10, 10) reads from 5 across
        // and 10 down in the source.
        const std::int64_t offsetX = static_cast<std::int64_t>(piece.left) - destinationRect.left;
        const std::int64_t offsetY = static_cast<std::int64_t>(piece.top) - destinationRect.top;
        PixelRows from{source.first + offsetY * source.pitch + offsetX * bytesPerPixel, source.pitch};
        std::uint8_t* to = pixelAt(destination.surface, piece.left, piece.top);
        const std::int32_t pieceWidth = piece.right - piece.left;
        const std::int32_t pieceHeight = piece.bottom - piece.top;
        if (bytesPerPixel == 2) {
            copyKeyed<std::uint16_t>(from, to, destination.surface->pitch, pieceWidth, pieceHeight,
                                     hasColourKey, colourKey);
        } else {
            copyKeyed<std::uint8_t>(from, to, destination.surface->pitch, pieceWidth, pieceHeight,
                                    hasColourKey, colourKey);
        }
    };
    if (!clipped) {
        copyPiece(destinationRect);
        return true;
    }
    for (const ClipRect& allowed : destination.clipper->region.rectangles) {
        // Each piece is cut to one region rectangle and to the destination bounds; a pixel under
        // two overlapping rectangles is copied twice, from the same source pixel.
        const ClipRect piece = intersect(intersect(destinationRect, allowed), destinationBounds);
        if (!isEmpty(piece)) copyPiece(piece);
    }
    // The result is true even when no piece overlapped, for example with a region whose list of
    // rectangles is empty, so nothing was drawn.
    return true;
}

bool PixelSurface::stretchFrom(const PixelSurface& source, const ClipRect& sourceRect) {
    // No colour key is applied here: the whole source rectangle covers this surface.
    if (locked || source.locked || isEmpty(sourceRect)) return false;
    if (!contains(boundsOf(source.surface), sourceRect)) return false;
    // Indexed sources are refused, so an 8-bit picture cannot be scaled here; the destination may
    // be either depth.
    if (SDL_ISPIXELFORMAT_INDEXED(source.surface->format->format)) return false;
    SDL_Rect from{sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
                  sourceRect.bottom - sourceRect.top};
    SDL_Rect to{0, 0, surface->w, surface->h};
    // Blending is turned off so scaled pixels replace the destination's; this changes the source's
    // SDL state even though it is passed as const.
    SDL_SetSurfaceBlendMode(source.surface, SDL_BLENDMODE_NONE);
    if (source.surface->format->format == surface->format->format) {
        return SDL_BlitScaled(source.surface, &from, surface, &to) == 0;
    }
    // SDL scales only between equal formats: scale first, then convert into our pixels.
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(
        0, surface->w, surface->h, source.surface->format->BitsPerPixel, source.surface->format->format);
    if (scaled == nullptr) return false;
    SDL_SetSurfaceBlendMode(scaled, SDL_BLENDMODE_NONE);
    // The second blit converts the format at one-to-one size.
    bool done = SDL_BlitScaled(source.surface, &from, scaled, &to) == 0 &&
                SDL_BlitSurface(scaled, nullptr, surface, nullptr) == 0;
    SDL_FreeSurface(scaled);
    return done;
}

} // namespace platform
