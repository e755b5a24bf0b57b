// The graphics device: owns every pixel surface and clipper, and shows frames in a window or headless.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixel_surface.h"

#if defined(_WIN32)
struct IDirectDraw7;
struct IDirectDrawSurface7;
struct tagRECT;
#elif !defined(__EMSCRIPTEN__)
struct SDL_Renderer;
struct SDL_Texture;
#endif

namespace platform {

class Window;

class GraphicsDevice {
  public:
    GraphicsDevice() = default;
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Binds the device to a window. Full screen turns it into a borderless desktop-sized window at (0, 0)
    // showing the picture scaled with its aspect kept. A null or headless window shows nothing: frames
    // still flip into the front surface, where tests and the recorder read them.
    bool setCooperativeLevel(Window* window, bool fullScreen);
    // The size and depth (8 or 16) of the full-screen picture and of new surfaces.
    bool setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);

    // A front surface of the display mode's size with a back buffer attached to it.
    PixelSurface* createFlipChain();
    // A front surface of the given size alone, for windowed display.
    PixelSurface* createPrimary(std::int32_t width, std::int32_t height);
    // An off-screen surface in the device's pixel format; it lives as long as the device.
    PixelSurface* createSurface(std::int32_t width, std::int32_t height);
    Clipper* createClipper();

    // Copies the front surface's back buffer into it and shows it; false when that failed.
    bool flip(PixelSurface& primary);
    // Copies a surface of the same size and depth into the front surface and shows it.
    bool showFrame(PixelSurface& primary, PixelSurface& source);

#if defined(__EMSCRIPTEN__)
    bool hasScreen() const {
        return onCanvas;
    }
#elif !defined(_WIN32)
    bool hasScreen() const {
        return renderer != nullptr;
    }
#endif

    std::int32_t bitsPerPixel = 16;
    std::uint32_t framesShown = 0;
    // Makes the next flips fail, as a display taken away by someone else would.
    std::uint32_t simulatedFailedFlips = 0;
    // How often surfaces lost to someone else were given their memory back: their pictures are gone and
    // whoever drew them must draw them again.
    std::uint32_t surfacesRestored = 0;
#if defined(_WIN32)
    // Called where a flip or a show failed: when a surface was really lost (the display taken by another
    // program), gives every surface its memory back and counts it; true then. A failure with nothing lost
    // leaves the pictures and the count alone.
    bool restoreLostSurfaces();
#endif

  private:
    PixelSurface* keep(std::unique_ptr<PixelSurface> surface);

    Window* window = nullptr;
    bool fullScreen = false;
    std::int32_t modeWidth = 0;
    std::int32_t modeHeight = 0;
#if defined(_WIN32)
    // A surface of the given size in the mode's format (5-6-5, or 8-bit indexed); null on failure.
    PixelSurface* createSurfaceOfMode(std::int32_t width, std::int32_t height);
    bool ensureDirectDraw();
    // Puts a 5-6-5 picture onto a surface of another depth, through `converted`, scaled to `target`.
    bool presentConverted(PixelSurface& source, IDirectDrawSurface7* destination, const tagRECT& target);
    bool anySurfaceLost() const;

    IDirectDraw7* directDraw = nullptr;
    // Full screen on a chain deeper than 16 bits: the 5-6-5 back buffer we draw into, shown through it.
    PixelSurface* chainBackBuffer = nullptr;
    IDirectDrawSurface7* converted = nullptr; // the picture in the primary's format, before scaling
    bool headless = false;
#elif defined(__EMSCRIPTEN__)
    bool onCanvas = false;
    std::vector<std::uint8_t> canvasPixels; // the shown frame as the canvas's RGBA bytes
#else
    bool openScreen(std::int32_t width, std::int32_t height);

    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
#endif
    std::vector<std::unique_ptr<PixelSurface>> surfaces;
    std::vector<std::unique_ptr<Clipper>> clippers;
};

} // namespace platform
