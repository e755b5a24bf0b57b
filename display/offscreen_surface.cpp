// Off-screen surfaces made from the display's device, keyed on black.
#include "display/offscreen_surface.h"

#include "platform/graphics_device.h"

int OffscreenSurface::create(platform::GraphicsDevice* directDraw, std::int32_t surfaceWidth,
                             std::int32_t surfaceHeight, std::uint32_t) {
    // Video and system memory are the same CPU memory here, so caps choose nothing.
    if (directDraw == nullptr) return 0;
    width = surfaceWidth;
    height = surfaceHeight;
    platform::PixelSurface* made = directDraw->createSurface(surfaceWidth, surfaceHeight);
    if (made == nullptr) return 0;
    surface = made;
    lockedBits = nullptr;
    pitch = 0;
    bitsPerPixel = made->bitsPerPixel();
    if (bitsPerPixel == 8) {
        buildDefaultPalette(paletteEntries);
        made->setPalette(paletteEntries);
    }
    made->setColourKey(0);
    return 1;
}
