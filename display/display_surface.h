// The display: the graphics device, the front surface with its back buffer, clipping and presenting.
#pragma once

#include <memory>

#include "display/surface.h"
#include "platform/graphics_device.h"

// How often a full-screen flip is tried before the frame is given up.
constexpr int maxFlipAttempts = 4;

// Bounding rectangle of an empty clip list; each rectangle pulls it in.
constexpr std::int32_t clipBoundStart = 64000;

class DisplaySurface : public Surface {
  public:
    DisplaySurface() = default;
    ~DisplaySurface() override = default;

    // Full screen when windowed is anything but 1. Headless when the window is null or headless.
    // 1, or 0 with everything this call made released.
    int create(platform::Window* window, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
               int windowed);
    // Gives the back buffer a new clipper holding these count rectangles; 1 or 0.
    int setClipList(std::int32_t count, const platform::ClipRect* rectangles);
    // Shows the back buffer. 1; 0 when a full-screen display is locked (nothing flips) or every flip
    // attempt failed.
    int present();
    // Lets go of the device, and with it every surface made from it; 1.
    int release();

    // The device every other surface is created from; null until created.
    platform::GraphicsDevice* directDraw = nullptr;
    // Full screen: front of the flip chain; windowed: the front surface the back buffer is copied into.
    platform::PixelSurface* primary = nullptr;
    // The latest clipper made by create (windowed) or setClipList.
    platform::Clipper* clipper = nullptr;
    platform::Window* window = nullptr;
    std::uint8_t windowed = 0;

  private:
    int setupFullScreen();
    int setupWindowed();
    int failCreate();

    std::unique_ptr<platform::GraphicsDevice> device;
};

// The region setClipList installs: the rectangles as given and their bounding rectangle.
platform::ClipRegion makeClipRegion(std::int32_t count, const platform::ClipRect* rectangles);
