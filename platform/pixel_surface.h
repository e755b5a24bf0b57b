// CPU pixel buffers in the display's format (5-6-5, or 8-bit indexed), with locks, fills and keyed blits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(_WIN32)
struct IDirectDrawSurface7;
struct IDirectDrawClipper;
struct HBITMAP__;
#elif !defined(__EMSCRIPTEN__)
struct SDL_Surface;
#endif

namespace platform {

// A rectangle as left, top, right, bottom; right and bottom are outside it.
struct ClipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};
using Palette = std::array<PaletteEntry, 256>;

// The region a clipper holds: its bounding rectangle and the rectangles drawing may touch.
struct ClipRegion {
    ClipRect bound;
    std::vector<ClipRect> rectangles;
};

// Limits what may be drawn onto the surfaces it is attached to.
struct Clipper {
    ClipRegion region;
    bool hasRegion = false; // a clipper without a region clips nothing away
};

class PixelSurface {
  public:
    // Null when the size or depth is unsupported (depth 8 or 16; sides 1 to maxSide).
    static std::unique_ptr<PixelSurface> create(std::int32_t width, std::int32_t height,
                                                std::int32_t bitsPerPixel);
#if defined(_WIN32)
    // Takes ownership of a DirectDraw surface in 5-6-5 (or the primary's format) and of its reference.
    explicit PixelSurface(IDirectDrawSurface7* owned);
    // Takes ownership of a GDI bitmap: a picture not on any device, drawn into surfaces with StretchBlt.
    explicit PixelSurface(HBITMAP__* owned);
#elif defined(__EMSCRIPTEN__)
    // Zeroed pixels of a depth and size create() has checked.
    PixelSurface(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);
#else
    // Takes ownership of an SDL surface already in 5-6-5 or 8-bit indexed form.
    explicit PixelSurface(SDL_Surface* owned) : surface(owned) {}
#endif
    ~PixelSurface();
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    static constexpr std::int32_t maxSide = 8192;

    std::int32_t width() const;
    std::int32_t height() const;
    std::int32_t bitsPerPixel() const;
    bool isLocked() const {
        return locked;
    }

    // First pixel and bytes per row; null when already locked.
    std::uint8_t* lock(std::int32_t& pitch);
    // False when not locked.
    bool unlock();
    // Fills the whole surface with a raw pixel value; false while locked.
    bool fill(std::uint32_t colour);
    // Copies sourceRect of this surface to destinationRect (same size) of destination, skipping pixels
    // equal to this surface's colour key. With a clipper on the destination the copy is cut to its
    // rectangles; without one a rectangle reaching outside either surface fails, as does a locked surface.
    bool blit(PixelSurface& destination, const ClipRect& destinationRect, const ClipRect& sourceRect);
    // Scales sourceRect of source over this whole surface, converting the format; no colour key applies.
    bool stretchFrom(const PixelSurface& source, const ClipRect& sourceRect);

    void setColourKey(std::uint32_t key);
#if defined(_WIN32)
    // Gives the DirectDraw surface a clipper holding the region's rectangles.
    void setClipper(const Clipper* newClipper);
#else
    void setClipper(const Clipper* newClipper) {
        clipper = newClipper;
    }
#endif
    const Clipper* attachedClipper() const {
        return clipper;
    }
    // Only 8-bit surfaces have a palette.
    bool setPalette(const Palette& palette);

    // The back buffer of a flip chain's front surface; null otherwise.
    PixelSurface* attachedBackBuffer = nullptr;

#if defined(_WIN32)
    IDirectDrawSurface7* ddrawSurface() const {
        return surface;
    }
    HBITMAP__* gdiBitmap() const {
        return bitmap;
    }
    // A back buffer that DirectDraw made with its flip chain: it cannot be restored alone, only with the
    // chain.
    bool restoredWithChain = false;

  private:
    IDirectDrawSurface7* surface = nullptr;
    HBITMAP__* bitmap = nullptr;
    IDirectDrawClipper* nativeClipper = nullptr; // made from the clipper's region when one is attached
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;
    std::int32_t depth = 0;
#elif defined(__EMSCRIPTEN__)
    const Palette& palette() const {
        return colours;
    }

  private:
    std::vector<std::uint8_t> pixels;
    std::int32_t surfaceWidth = 0;
    std::int32_t surfaceHeight = 0;
    std::int32_t depth = 0;
    std::int32_t pitch = 0;
    Palette colours{};
#else
    SDL_Surface* sdlSurface() const {
        return surface;
    }

  private:
    SDL_Surface* surface = nullptr;
#endif
    const Clipper* clipper = nullptr;
    bool locked = false;
    bool hasColourKey = false;
    std::uint32_t colourKey = 0;
};

} // namespace platform
