// Bitmaps into surfaces: loading by resource number or path, and scaling a source rectangle over a surface.
#include "display/offscreen_surface.h"
#include "platform/bitmap.h"

// A nonzero resource number takes precedence over any path.
std::unique_ptr<platform::PixelSurface> loadBitmapByName(const BitmapName& name, std::int32_t width,
                                                         std::int32_t height) {
    // A numbered name has no path to fall back on.
    if (name.resourceId != 0) return platform::loadBitmapResource(name.resourceId, width, height);
    // With neither a resource number nor a path there is nothing to load.
    if (name.path.empty()) return nullptr;
    return platform::loadBitmapFile(name.path, width, height);
}

int Surface::drawBitmap(const platform::PixelSurface* bitmap, std::int32_t sourceX, std::int32_t sourceY,
                        std::int32_t sourceWidth, std::int32_t sourceHeight) {
    if (bitmap == nullptr || surface == nullptr) return 0;
    // A zero width or height means the bitmap's full extent on that axis.
    if (sourceWidth == 0) sourceWidth = bitmap->width();
    if (sourceHeight == 0) sourceHeight = bitmap->height();
    // The sums are widened to 64 bits so a large origin plus size cannot overflow before the
    // bounds check.
    const std::int64_t right = static_cast<std::int64_t>(sourceX) + sourceWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(sourceY) + sourceHeight;
    // The source rectangle must lie wholly inside the bitmap. For example, sourceX 10 with width 0
    // on a 64-wide bitmap becomes width 64, so right is 74 and the draw is refused.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0 || right > bitmap->width() ||
        bottom > bitmap->height()) {
        return 0;
    }
    // The rectangle is stored as edges, so right and bottom take the place of width and height.
    const platform::ClipRect sourceRect{sourceX, sourceY, static_cast<std::int32_t>(right),
                                        static_cast<std::int32_t>(bottom)};
    return surface->stretchFrom(*bitmap, sourceRect) ? 1 : 0;
}

int Surface::loadBitmap(const BitmapName& name, std::int32_t bitmapWidth, std::int32_t bitmapHeight) {
    std::unique_ptr<platform::PixelSurface> bitmap = loadBitmapByName(name, bitmapWidth, bitmapHeight);
    if (!bitmap) return 0;
    // The whole bitmap is stretched over the entire surface.
    return drawBitmap(bitmap.get(), 0, 0, 0, 0);
}

int OffscreenSurface::createFromBitmap(platform::GraphicsDevice* directDraw, const BitmapName& name,
                                       std::uint32_t caps) {
    std::unique_ptr<platform::PixelSurface> bitmap = loadBitmapByName(name, 0, 0);
    if (!bitmap) return 0;
    // The surface takes the loaded bitmap's dimensions, so the full-bitmap draw below maps one to
    // one.
    if (create(directDraw, bitmap->width(), bitmap->height(), caps) == 0) return 0;
    return drawBitmap(bitmap.get(), 0, 0, 0, 0);
}
