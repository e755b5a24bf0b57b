// Surfaces and clippers owned by the device; frames shown through an SDL streaming texture.
#include "platform/graphics_device.h"

#include <SDL.h>

#include <cstring>

#include "platform/error.h"
#include "platform/window.h"

namespace platform {
namespace {

// Rows are copied one at a time because the two pitches may differ, and only the pixel bytes of
// each row are copied, never the padding. A size or pixel-format mismatch, such as an 8-bit back
// buffer and a 16-bit primary, fails before anything is copied.
bool copyPixels(const PixelSurface& source, PixelSurface& destination) {
    const SDL_Surface* from = source.sdlSurface();
    SDL_Surface* to = destination.sdlSurface();
    if (from->w != to->w || from->h != to->h || from->format->format != to->format->format) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(from->w) * from->format->BytesPerPixel;
    for (int row = 0; row < from->h; ++row) {
        std::memcpy(static_cast<std::uint8_t*>(to->pixels) + static_cast<std::ptrdiff_t>(row) * to->pitch,
                    static_cast<const std::uint8_t*>(from->pixels) +
                        static_cast<std::ptrdiff_t>(row) * from->pitch,
                    rowBytes);
    }
    return true;
}

} // namespace

// The texture is destroyed before the renderer that made it; surfaces and clippers go with their
// unique_ptr owners.
GraphicsDevice::~GraphicsDevice() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
}

// The window and the mode are stored in every case; without an SDL window, or when windowed,
// nothing else is done and the call succeeds.
bool GraphicsDevice::setCooperativeLevel(Window* newWindow, bool wantFullScreen) {
    window = newWindow;
    fullScreen = wantFullScreen;
    if (window == nullptr || window->sdlWindow() == nullptr || !fullScreen) return true;
    // Real full-screen modes crop the picture without a window manager; a desktop-sized borderless
    // window works everywhere.
    SDL_Window* screenWindow = window->sdlWindow();
    SDL_DisplayMode desktop;
    int displayIndex = SDL_GetWindowDisplayIndex(screenWindow);
    // A negative index means SDL could not place the window on a display, so display 0 is read
    // instead.
    if (SDL_GetDesktopDisplayMode(displayIndex < 0 ? 0 : displayIndex, &desktop) != 0) {
        setLastError(std::string("cannot read the desktop size (") + SDL_GetError() + "); try --windowed");
        return false;
    }
    SDL_SetWindowBordered(screenWindow, SDL_FALSE);
    SDL_SetWindowPosition(screenWindow, 0, 0);
    SDL_SetWindowSize(screenWindow, desktop.w, desktop.h);
    return true;
}

// Only records the mode, checked against the same side and depth limits that PixelSurface::create
// enforces, so surfaces made later from it are not refused for size or depth. createFlipChain
// reads these fields.
bool GraphicsDevice::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    if (width < 1 || height < 1 || width > PixelSurface::maxSide || height > PixelSurface::maxSide ||
        (depth != 8 && depth != 16)) {
        setLastError("unsupported display mode " + std::to_string(width) + " x " + std::to_string(height) +
                     " x " + std::to_string(depth));
        return false;
    }
    modeWidth = width;
    modeHeight = height;
    bitsPerPixel = depth;
    return true;
}

bool GraphicsDevice::openScreen(std::int32_t width, std::int32_t height) {
    // Without an SDL window there is nothing to present on; surfaces still work, and showFrame
    // then only copies pixels.
    if (window == nullptr || window->sdlWindow() == nullptr) return true;
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window->sdlWindow(), -1, 0);
        if (renderer == nullptr) {
            setLastError(std::string("cannot create a renderer (") + SDL_GetError() +
                         "); check the X display");
            return false;
        }
    }
    // The renderer is made once and kept, but each call replaces the texture at the new size.
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // The texture is always 5-6-5, which is why showFrame converts an 8-bit frame before uploading
    // it.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr) {
        setLastError(std::string("cannot create the frame texture (") + SDL_GetError() + ")");
        return false;
    }
    // SDL scales the frame to fit the window, for example a 640 x 480 frame on a desktop-sized
    // borderless window, and the area outside it shows the draw colour set next.
    SDL_RenderSetLogicalSize(renderer, width, height);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    return true;
}

// The device owns every surface it hands out. The vector holds unique_ptrs, so growing it does not
// move the surfaces, and the returned pointers stay valid until the device is destroyed. A surface
// that create refused passes through as null.
PixelSurface* GraphicsDevice::keep(std::unique_ptr<PixelSurface> surface) {
    if (!surface) return nullptr;
    surfaces.push_back(std::move(surface));
    return surfaces.back().get();
}

PixelSurface* GraphicsDevice::createFlipChain() {
    // A zero width means no setDisplayMode call has succeeded yet, since that call rejects widths
    // below 1.
    if (modeWidth == 0) {
        setLastError("no display mode set");
        return nullptr;
    }
    if (!openScreen(modeWidth, modeHeight)) return nullptr;
    PixelSurface* front = keep(PixelSurface::create(modeWidth, modeHeight, bitsPerPixel));
    PixelSurface* back = keep(PixelSurface::create(modeWidth, modeHeight, bitsPerPixel));
    // When only one of the two was made, it stays owned in surfaces until the device is destroyed.
    if (front == nullptr || back == nullptr) {
        setLastError("out of memory for the display surfaces");
        return nullptr;
    }
    // flip finds the back buffer only through this link.
    front->attachedBackBuffer = back;
    return front;
}

PixelSurface* GraphicsDevice::createPrimary(std::int32_t width, std::int32_t height) {
    if (!openScreen(width, height)) return nullptr;
    PixelSurface* front = keep(PixelSurface::create(width, height, bitsPerPixel));
    if (front == nullptr) setLastError("cannot create the display surface");
    return front;
}

PixelSurface* GraphicsDevice::createSurface(std::int32_t width, std::int32_t height) {
    // Offscreen surfaces take the display's depth, which keeps them at the same bytes per pixel
    // that blit demands of its source and destination.
    return keep(PixelSurface::create(width, height, bitsPerPixel));
}

Clipper* GraphicsDevice::createClipper() {
    clippers.push_back(std::make_unique<Clipper>());
    return clippers.back().get();
}

bool GraphicsDevice::flip(PixelSurface& primary) {
    if (primary.attachedBackBuffer == nullptr) return false;
    return showFrame(primary, *primary.attachedBackBuffer);
}

bool GraphicsDevice::showFrame(PixelSurface& primary, PixelSurface& source) {
    // While the counter is above zero, each call fails without drawing and counts it down; a value
    // of 2 makes the next two frames fail.
    if (simulatedFailedFlips > 0) {
        --simulatedFailedFlips;
        return false;
    }
    // framesShown counts every frame copied into the primary, including frames copied when there
    // is no renderer to present them.
    if (primary.isLocked() || source.isLocked() || !copyPixels(source, primary)) return false;
    ++framesShown;
    if (renderer == nullptr) return true;

    SDL_Surface* shown = primary.sdlSurface();
    SDL_Surface* converted = nullptr;
    // An 8-bit primary is converted through its palette into a temporary 5-6-5 surface, which is
    // freed straight after the upload.
    if (shown->format->format != SDL_PIXELFORMAT_RGB565) {
        converted = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB565, 0);
        if (converted == nullptr) return false;
        shown = converted;
    }
    bool uploaded = SDL_UpdateTexture(texture, nullptr, shown->pixels, shown->pitch) == 0;
    if (converted != nullptr) SDL_FreeSurface(converted);
    if (!uploaded) return false;
    // Clearing on every frame keeps the area outside the logical size black.
    SDL_RenderClear(renderer);
    if (SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(renderer);
    return true;
}

} // namespace platform
