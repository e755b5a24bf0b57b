// Surfaces and clippers owned by the device; frames shown on the page's canvas, each converted once from
// 5-6-5 into the canvas's RGBA bytes and drawn at the browser's next animation frame.
#include "platform/graphics_device.h"

#include <emscripten.h>

#include <cstring>

#include "platform/error.h"
#include "platform/web/page.h"
#include "platform/window.h"

namespace platform {
namespace {

// Copies whole pixel buffers between two surfaces of one width, height and depth. The
// constructor's pitch rule gives such surfaces the same pitch, so one memcpy of pitch times height
// covers every row, padding included. It fails on any mismatch or when either lock is refused, and
// it releases whichever lock did succeed before returning.
bool copyPixels(PixelSurface& source, PixelSurface& destination) {
    if (source.width() != destination.width() || source.height() != destination.height() ||
        source.bitsPerPixel() != destination.bitsPerPixel())
        return false;
    std::int32_t fromPitch = 0;
    std::int32_t toPitch = 0;
    const std::uint8_t* from = source.lock(fromPitch);
    std::uint8_t* to = destination.lock(toPitch);
    if (from != nullptr && to != nullptr)
        std::memcpy(to, from, static_cast<std::size_t>(fromPitch) * source.height());
    if (from != nullptr) source.unlock();
    if (to != nullptr) destination.unlock();
    return from != nullptr && to != nullptr;
}

// A 5-6-5 value's channel widened to 8 bits by repeating its top bits, so 0 stays 0 and full scale is 255.
std::uint8_t widen(std::uint32_t value, int bits) {
    // For 5 bits this is value << 3 | value >> 2, so 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
    // 132; for 6 bits it is value << 2 | value >> 4, so 63 gives 252 | 3 = 255.
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

EM_JS(void, showCanvasFrame, (const std::uint8_t* rgba, std::int32_t width, std::int32_t height), {
    // Drawn once at the next animation frame; a newer frame before then replaces it.
    Module.pendingFrame = {rgba : rgba, width : width, height : height};
    if (Module.frameRequested) return;
    Module.frameRequested = true;
    requestAnimationFrame(function() {
        Module.frameRequested = false;
        const frame = Module.pendingFrame;
        const context = Module.canvas.getContext("2d");
        // The view over the WebAssembly memory is made when the animation frame runs, so it shows
        // whatever the pointed-to bytes hold at that moment, not at the time of the call.
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, frame.rgba, frame.width * frame.height * 4);
        context.putImageData(new ImageData(bytes, frame.width, frame.height), 0, 0);
    });
});

} // namespace

GraphicsDevice::~GraphicsDevice() = default;

bool GraphicsDevice::setCooperativeLevel(Window* newWindow, bool wantFullScreen) {
    // The window and the full-screen wish are only recorded; nothing on the page changes here, and
    // the call always succeeds.
    window = newWindow;
    fullScreen = wantFullScreen;
    // Full screen is the page's to ask for (its button); the canvas scales the picture either way.
    onCanvas = window != nullptr && window->onCanvas();
    return true;
}

// Records the mode only after checking it: sides from 1 to PixelSurface::maxSide and a depth of 8
// or 16. Surfaces made later take this depth.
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

// Takes ownership of a surface so it lives as long as the device. A null surface, from a failed
// create, is passed through as null and not stored.
PixelSurface* GraphicsDevice::keep(std::unique_ptr<PixelSurface> surface) {
    if (!surface) return nullptr;
    surfaces.push_back(std::move(surface));
    return surfaces.back().get();
}

PixelSurface* GraphicsDevice::createFlipChain() {
    // modeWidth stays zero until setDisplayMode succeeds, so a mode must be set first.
    if (modeWidth == 0) {
        setLastError("no display mode set");
        return nullptr;
    }
    PixelSurface* front = keep(PixelSurface::create(modeWidth, modeHeight, bitsPerPixel));
    PixelSurface* back = keep(PixelSurface::create(modeWidth, modeHeight, bitsPerPixel));
    if (front == nullptr || back == nullptr) {
        setLastError("out of memory for the display surfaces");
        return nullptr;
    }
    // The back buffer hangs off the front surface; flip copies it onto the front.
    front->attachedBackBuffer = back;
    return front;
}

PixelSurface* GraphicsDevice::createPrimary(std::int32_t width, std::int32_t height) {
    PixelSurface* front = keep(PixelSurface::create(width, height, bitsPerPixel));
    if (front == nullptr) setLastError("cannot create the display surface");
    return front;
}

PixelSurface* GraphicsDevice::createSurface(std::int32_t width, std::int32_t height) {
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
    // While a count of simulated failures remains, each call fails before any copy and takes one
    // off the count, leaving the screen as it was.
    if (simulatedFailedFlips > 0) {
        --simulatedFailedFlips;
        return false;
    }
    // A surface its user still holds locked is refused; copyPixels also fails for mismatched sizes
    // or depths, and then nothing is counted or reported.
    if (primary.isLocked() || source.isLocked() || !copyPixels(source, primary)) return false;
    ++framesShown;
    noteFrameShown();
    // When the window is not on a canvas, the frame ends in the primary surface's memory.
    if (!onCanvas) return true;

    const std::int32_t width = primary.width();
    const std::int32_t height = primary.height();
    // Four bytes per pixel, red, green, blue and alpha, in the order ImageData expects; the buffer
    // is reused from frame to frame.
    canvasPixels.resize(static_cast<std::size_t>(width) * height * 4);
    std::int32_t pitch = 0;
    const std::uint8_t* pixels = primary.lock(pitch);
    std::uint8_t* to = canvasPixels.data();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::int32_t x = 0; x < width; ++x, to += 4) {
            if (primary.bitsPerPixel() == 16) {
                std::uint16_t value;
                std::memcpy(&value, row + 2 * x, sizeof value);
                // Example: 0xF81F splits into red 31, green 0 and blue 31, which widen to 255, 0
                // and 255.
                to[0] = widen(value >> 11, 5);
                to[1] = widen(value >> 5 & 63, 6);
                to[2] = widen(value & 31, 5);
            } else {
                // An 8-bit pixel is an index into the primary surface's palette.
                const PaletteEntry& entry = primary.palette()[row[x]];
                to[0] = entry.red;
                to[1] = entry.green;
                to[2] = entry.blue;
            }
            // Alpha is always fully opaque.
            to[3] = 255;
        }
    }
    primary.unlock();
    showCanvasFrame(canvasPixels.data(), width, height);
    return true;
}

} // namespace platform
