// The display: device and flip chain (or front surface and back buffer when windowed), clip list, present.
#include "display/display_surface.h"

#include <algorithm>

platform::ClipRegion makeClipRegion(std::int32_t count, const platform::ClipRect* rectangles) {
    platform::ClipRegion region;
    region.bound = {clipBoundStart, clipBoundStart, -clipBoundStart, -clipBoundStart};
    for (std::int32_t i = 0; i < count; ++i) {
        const platform::ClipRect& r = rectangles[i];
        region.bound.left = std::min(region.bound.left, r.left);
        region.bound.top = std::min(region.bound.top, r.top);
        region.bound.right = std::max(region.bound.right, r.right);
        region.bound.bottom = std::max(region.bound.bottom, r.bottom);
        region.rectangles.push_back(r);
    }
    return region;
}

int DisplaySurface::create(platform::Window* newWindow, std::int32_t displayWidth, std::int32_t displayHeight,
                           std::int32_t depth, int windowedFlag) {
    release();
    window = newWindow;
    width = displayWidth;
    height = displayHeight;
    windowed = windowedFlag == 1 ? 1 : 0;
    // A windowed display takes the depth of the front surface instead.
    bitsPerPixel = windowed != 0 ? -1 : depth;
    device = std::make_unique<platform::GraphicsDevice>();
    directDraw = device.get();
    return windowed != 0 ? setupWindowed() : setupFullScreen();
}

int DisplaySurface::setupFullScreen() {
    if (!directDraw->setCooperativeLevel(window, true)) return failCreate();
    if (!directDraw->setDisplayMode(width, height, bitsPerPixel)) return failCreate();
    primary = directDraw->createFlipChain();
    if (primary == nullptr) return failCreate();
    surface = primary->attachedBackBuffer;
    if (bitsPerPixel == 8) {
        buildDefaultPalette(paletteEntries);
        if (!primary->setPalette(paletteEntries) || !surface->setPalette(paletteEntries)) return failCreate();
    }
    primary->fill(0);
    fill(0);
    return 1;
}

int DisplaySurface::setupWindowed() {
    if (!directDraw->setCooperativeLevel(window, false)) return failCreate();
    primary = directDraw->createPrimary(width, height);
    if (primary == nullptr) return failCreate();
    // The window clipper: the window itself keeps the picture inside it.
    clipper = directDraw->createClipper();
    primary->setClipper(clipper);
    bitsPerPixel = primary->bitsPerPixel();
    surface = directDraw->createSurface(width, height);
    if (surface == nullptr) return failCreate();
    fill(0);
    return 1;
}

int DisplaySurface::failCreate() {
    release();
    return 0;
}

int DisplaySurface::setClipList(std::int32_t count, const platform::ClipRect* rectangles) {
    if (directDraw == nullptr || count < 0 || (count > 0 && rectangles == nullptr)) return 0;
    clipper = directDraw->createClipper();
    clipper->region = makeClipRegion(count, rectangles);
    clipper->hasRegion = true;
    if (surface == nullptr) return 0;
    surface->setClipper(clipper);
    return 1;
}

int DisplaySurface::present() {
    if (directDraw == nullptr || primary == nullptr || surface == nullptr) return 0;
    if (windowed != 0) {
        directDraw->showFrame(*primary, *surface);
        return 1;
    }
    if (lockedBits != nullptr) return 0;
    // A display taken away keeps failing; a few tries, then the frame is dropped so the loop goes on.
    for (int attempt = 0; attempt < maxFlipAttempts; ++attempt) {
        if (directDraw->flip(*primary)) return 1;
    }
    return 0;
}

int DisplaySurface::release() {
    // The device takes every surface and clipper made from it along.
    device.reset();
    directDraw = nullptr;
    primary = nullptr;
    clipper = nullptr;
    surface = nullptr;
    lockedBits = nullptr;
    pitch = 0;
    return 1;
}
