// Pixel surfaces on Windows: DirectDraw 7 surfaces (locks, colour fills, colour-keyed and clipped blits),
// or GDI DIB sections for pictures not on a device; bitmaps reach surfaces through GDI StretchBlt.
#include "platform/pixel_surface.h"

#include <ddraw.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace platform {
namespace {

bool isEmpty(const ClipRect& r) {
    // Right and bottom are exclusive, so a rectangle with left equal to right, such as {5, 0, 5,
    // 10}, is empty.
    return r.left >= r.right || r.top >= r.bottom;
}

bool contains(const ClipRect& outer, const ClipRect& inner) {
    // Edges may coincide: {0, 0, 640, 480} contains itself, while {0, 0, 641, 480} falls outside
    // it.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT toRect(const ClipRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

DDSURFACEDESC2 describe(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 description{};
    // DirectDraw reads dwSize to learn the structure's version; if the call fails, the zeroed
    // description is returned.
    description.dwSize = sizeof description;
    surface->GetSurfaceDesc(&description);
    return description;
}

// Lost surfaces (the display taken by someone else) are given back their memory before use. A flip chain's
// back buffer refuses a Restore of its own: it comes back when the device restores the chain after a flip.
HRESULT restoreIfLost(const PixelSurface& owner, HRESULT result) {
    // DDERR_SURFACELOST comes back only when Restore succeeded, which tells the caller to retry
    // once; any other result, including a lost surface that could not be restored, passes through
    // unchanged.
    if (result == DDERR_SURFACELOST && !owner.restoredWithChain && SUCCEEDED(owner.ddrawSurface()->Restore()))
        return DDERR_SURFACELOST;
    return result;
}

} // namespace

PixelSurface::PixelSurface(IDirectDrawSurface7* owned) : surface(owned) {
    const DDSURFACEDESC2 description = describe(surface);
    surfaceWidth = static_cast<std::int32_t>(description.dwWidth);
    surfaceHeight = static_cast<std::int32_t>(description.dwHeight);
    depth = static_cast<std::int32_t>(description.ddpfPixelFormat.dwRGBBitCount);
}

PixelSurface::PixelSurface(HBITMAP__* owned) : bitmap(owned) {
    BITMAP record{};
    GetObjectA(bitmap, sizeof record, &record);
    surfaceWidth = record.bmWidth;
    // A negative height marks a top-down bitmap, so the height is taken as its absolute value.
    surfaceHeight = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    depth = record.bmBitsPixel;
}

std::unique_ptr<PixelSurface> PixelSurface::create(std::int32_t width, std::int32_t height,
                                                   std::int32_t bitsPerPixel) {
    // Pictures off any device are 5-6-5 only: the bitmaps they hold reach 16-bit surfaces.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide || bitsPerPixel != 16) return nullptr;
    // A top-down 5-6-5 DIB section: the same layout as every DirectDraw surface we make.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 sits at the lowest address, the same as
    // in a locked DirectDraw surface.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    // BI_BITFIELDS makes GDI read the three masks that follow the header; this struct lays them
    // out where a BITMAPINFO has its colour table.
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    if (section == nullptr) return nullptr;
    return std::make_unique<PixelSurface>(section);
}

PixelSurface::~PixelSurface() {
    // The clipper is released before the surface it is attached to.
    if (nativeClipper != nullptr) nativeClipper->Release();
    if (surface != nullptr) surface->Release();
    if (bitmap != nullptr) DeleteObject(bitmap);
}

std::int32_t PixelSurface::width() const {
    return surfaceWidth;
}

std::int32_t PixelSurface::height() const {
    return surfaceHeight;
}

std::int32_t PixelSurface::bitsPerPixel() const {
    return depth;
}

std::uint8_t* PixelSurface::lock(std::int32_t& pitch) {
    // A second lock without an unlock gives null, so each lock pairs with exactly one unlock.
    if (locked) return nullptr;
    if (bitmap != nullptr) {
        DIBSECTION section{};
        if (GetObjectA(bitmap, sizeof section, &section) != sizeof section || section.dsBm.bmBits == nullptr)
            return nullptr;
        // GdiFlush makes GDI finish any drawing still pending on the bitmap before its memory is
        // read or written directly.
        GdiFlush();
        locked = true;
        pitch = section.dsBm.bmWidthBytes;
        return static_cast<std::uint8_t*>(section.dsBm.bmBits);
    }
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    HRESULT result = surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    if (restoreIfLost(*this, result) == DDERR_SURFACELOST)
        result = surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    if (FAILED(result)) return nullptr;
    locked = true;
    pitch = static_cast<std::int32_t>(description.lPitch);
    return static_cast<std::uint8_t*>(description.lpSurface);
}

bool PixelSurface::unlock() {
    if (!locked) return false;
    // A DIB section has nothing to unlock, so only the flag is cleared.
    if (surface != nullptr && FAILED(surface->Unlock(nullptr))) return false;
    locked = false;
    return true;
}

bool PixelSurface::fill(std::uint32_t colour) {
    if (locked) return false;
    if (bitmap != nullptr) {
        std::int32_t pitch = 0;
        std::uint8_t* pixels = lock(pitch);
        if (pixels == nullptr) return false;
        for (std::int32_t row = 0; row < surfaceHeight; ++row) {
            auto* line = reinterpret_cast<std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(row) * pitch);
            // Only the low 16 bits of the colour are used, since DIB-backed surfaces are always
            // 5-6-5.
            std::fill(line, line + surfaceWidth, static_cast<std::uint16_t>(colour));
        }
        return unlock();
    }
    DDBLTFX effects{};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = colour;
    HRESULT result = surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
    if (restoreIfLost(*this, result) == DDERR_SURFACELOST)
        result = surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
    return SUCCEEDED(result);
}

void PixelSurface::setColourKey(std::uint32_t key) {
    // The key is always remembered, but only a DirectDraw surface gets a native key, and blit uses
    // it for DirectDraw surfaces only.
    hasColourKey = true;
    colourKey = key;
    if (surface == nullptr) return;
    DDCOLORKEY colourKeyRange{key, key};
    surface->SetColorKey(DDCKEY_SRCBLT, &colourKeyRange);
}

void PixelSurface::setClipper(const Clipper* newClipper) {
    clipper = newClipper;
    if (surface == nullptr || newClipper == nullptr || !newClipper->hasRegion) return;
    // A clipper of DirectDraw's own, made from the region's rectangles, cuts every blit onto this surface.
    IDirectDraw7* directDraw = nullptr;
    if (FAILED(surface->GetDDInterface(reinterpret_cast<void**>(&directDraw)))) return;
    IDirectDrawClipper* made = nullptr;
    const HRESULT created = directDraw->CreateClipper(0, &made, nullptr);
    directDraw->Release();
    if (FAILED(created)) return;
    const ClipRegion& region = newClipper->region;
    // RGNDATA is a header followed directly by the rectangles, so the buffer holds both, e.g. 3
    // rectangles take the header plus 48 bytes.
    std::vector<std::uint8_t> data(sizeof(RGNDATAHEADER) + region.rectangles.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = static_cast<DWORD>(region.rectangles.size());
    header->nRgnSize = static_cast<DWORD>(region.rectangles.size() * sizeof(RECT));
    header->rcBound = toRect(region.bound);
    for (std::size_t i = 0; i < region.rectangles.size(); ++i) {
        const RECT r = toRect(region.rectangles[i]);
        std::memcpy(data.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), &r, sizeof r);
    }
    // If either call fails, the new clipper is released and the surface keeps whatever native
    // clipper it had before.
    if (FAILED(made->SetClipList(reinterpret_cast<RGNDATA*>(data.data()), 0)) ||
        FAILED(surface->SetClipper(made))) {
        made->Release();
        return;
    }
    // SetClipper holds its own reference to the new clipper, so the old one can be released once
    // it has been replaced.
    if (nativeClipper != nullptr) nativeClipper->Release();
    nativeClipper = made;
}

bool PixelSurface::setPalette(const Palette& palette) {
    if (surface == nullptr || depth != 8) return false;
    IDirectDraw7* directDraw = nullptr;
    if (FAILED(surface->GetDDInterface(reinterpret_cast<void**>(&directDraw)))) return false;
    PALETTEENTRY entries[256];
    for (std::size_t i = 0; i < palette.size(); ++i)
        entries[i] = {palette[i].red, palette[i].green, palette[i].blue, palette[i].flags};
    IDirectDrawPalette* made = nullptr;
    const HRESULT created =
        directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &made, nullptr);
    directDraw->Release();
    if (FAILED(created)) return false;
    // The surface keeps the palette alive.
    const bool set = SUCCEEDED(surface->SetPalette(made));
    made->Release();
    return set;
}

bool PixelSurface::blit(PixelSurface& destination, const ClipRect& destinationRect,
                        const ClipRect& sourceRect) {
    if (locked || destination.locked || surface == nullptr || destination.surface == nullptr) return false;
    // DirectDraw blits do not convert between depths, so both surfaces must share one.
    if (depth != destination.depth) return false;
    const std::int64_t width = static_cast<std::int64_t>(sourceRect.right) - sourceRect.left;
    const std::int64_t height = static_cast<std::int64_t>(sourceRect.bottom) - sourceRect.top;
    if (width <= 0 || height <= 0) return false;
    // Sizes are compared in 64 bits so that extreme coordinates cannot overflow; a blit never
    // stretches, so both rectangles have to be the same size.
    if (static_cast<std::int64_t>(destinationRect.right) - destinationRect.left != width ||
        static_cast<std::int64_t>(destinationRect.bottom) - destinationRect.top != height) {
        return false;
    }
    if (!contains({0, 0, surfaceWidth, surfaceHeight}, sourceRect)) return false;
    const bool clipped = destination.clipper != nullptr && destination.clipper->hasRegion;
    // With a clipping region, the destination rectangle may reach outside the surface and the
    // region trims it; without one it must lie fully inside.
    if (!clipped && !contains({0, 0, destination.surfaceWidth, destination.surfaceHeight}, destinationRect))
        return false;
    // The clipper cuts what lies outside its rectangles; a rectangle wholly outside them draws nothing.
    RECT to = toRect(destinationRect);
    RECT from = toRect(sourceRect);
    const DWORD flags = DDBLT_WAIT | (hasColourKey ? DDBLT_KEYSRC : 0);
    HRESULT result = destination.surface->Blt(&to, surface, &from, flags, nullptr);
    // Only the destination is restored and retried; a lost source still makes the blit fail.
    if (restoreIfLost(destination, result) == DDERR_SURFACELOST)
        result = destination.surface->Blt(&to, surface, &from, flags, nullptr);
    return SUCCEEDED(result) || (clipped && result == DDERR_INVALIDRECT);
}

bool PixelSurface::stretchFrom(const PixelSurface& source, const ClipRect& sourceRect) {
    if (locked || source.locked || isEmpty(sourceRect)) return false;
    if (!contains({0, 0, source.surfaceWidth, source.surfaceHeight}, sourceRect)) return false;
    if (source.bitmap == nullptr) {
        if (surface == nullptr || source.surface == nullptr) return false;
        RECT from = toRect(sourceRect);
        // A DirectDraw source is stretched by Blt onto this whole surface.
        return SUCCEEDED(surface->Blt(nullptr, source.surface, &from, DDBLT_WAIT, nullptr));
    }
    // GDI: the bitmap in a memory device context, StretchBlt onto this surface's device context.
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) {
        OutputDebugStringA("createcompatible dc failed\n");
        return true;
    }
    HGDIOBJ previous = SelectObject(memory, source.bitmap);
    HDC target = nullptr;
    HGDIOBJ targetPrevious = nullptr;
    HDC targetMemory = nullptr;
    bool ready = false;
    if (surface != nullptr) {
        HRESULT result = surface->GetDC(&target);
        if (restoreIfLost(*this, result) == DDERR_SURFACELOST) result = surface->GetDC(&target);
        ready = result == DD_OK;
    } else {
        targetMemory = CreateCompatibleDC(nullptr);
        if (targetMemory != nullptr) {
            // A DIB-backed target is drawn through a second memory device context, which holds the
            // target's bitmap.
            targetPrevious = SelectObject(targetMemory, bitmap);
            target = targetMemory;
            ready = true;
        }
    }
    bool drawn = false;
    if (ready) {
        // COLORONCOLOR drops rows and columns when shrinking instead of blending them, so 5-6-5
        // colours are kept exactly.
        SetStretchBltMode(target, COLORONCOLOR);
        drawn =
            StretchBlt(target, 0, 0, surfaceWidth, surfaceHeight, memory, sourceRect.left, sourceRect.top,
                       sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, SRCCOPY) != 0;
        // Pending GDI drawing is flushed before the surface's device context is handed back to
        // DirectDraw.
        GdiFlush();
        if (surface != nullptr) surface->ReleaseDC(target);
    }
    if (targetMemory != nullptr) {
        // Each device context gets its old object back before it is deleted, so neither bitmap
        // stays selected into a deleted context.
        SelectObject(targetMemory, targetPrevious);
        DeleteDC(targetMemory);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    return drawn;
}

} // namespace platform
