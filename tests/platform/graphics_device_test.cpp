// The graphics device: display modes, flip chains that copy the back buffer forward, failing flips.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/graphics_device.h"
#include "platform/window.h"

namespace {

// Copies the first 16-bit pixel out with memcpy, so the bytes need no alignment. It unlocks
// straight after, because fill and flip fail while a surface is locked.
std::uint16_t firstPixel(platform::PixelSurface& surface) {
    std::int32_t pitch = 0;
    const std::uint8_t* bits = surface.lock(pitch);
    std::uint16_t value = 0;
    std::memcpy(&value, bits, sizeof value);
    surface.unlock();
    return value;
}

} // namespace

TEST(GraphicsDevice, AcceptsOnlyDepths8And16) {
    platform::GraphicsDevice device;
    EXPECT_TRUE(device.setDisplayMode(640, 480, 16));
    EXPECT_TRUE(device.setDisplayMode(320, 200, 8));
    EXPECT_FALSE(device.setDisplayMode(640, 480, 24));
    EXPECT_FALSE(device.setDisplayMode(0, 480, 16));
    // The 24-bit and zero-width calls fail without touching state, so the depth stays at 8 from
    // the last successful call.
    EXPECT_EQ(device.bitsPerPixel, 8);
}

TEST(GraphicsDevice, FlipChainNeedsAModeAndCopiesTheBackBufferForward) {
    platform::GraphicsDevice device;
    // A null window is accepted here, so a flip chain can be tested without any window.
    ASSERT_TRUE(device.setCooperativeLevel(nullptr, true));
    // Before any display mode is set there is no size to build buffers from, and no chain is made.
    EXPECT_EQ(device.createFlipChain(), nullptr);
    ASSERT_TRUE(device.setDisplayMode(32, 16, 16));
    platform::PixelSurface* front = device.createFlipChain();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->attachedBackBuffer, nullptr);
    EXPECT_EQ(front->width(), 32);
    front->attachedBackBuffer->fill(0x4321);
    // A successful flip brings the back buffer's contents to the front, which is why the front now
    // reads 0x4321.
    ASSERT_TRUE(device.flip(*front));
    EXPECT_EQ(firstPixel(*front), 0x4321);
    EXPECT_EQ(device.framesShown, 1u);
}

TEST(GraphicsDevice, FlipFailsWhileLockedOrLost) {
    platform::GraphicsDevice device;
    device.setDisplayMode(8, 8, 16);
    platform::PixelSurface* front = device.createFlipChain();
    std::int32_t pitch = 0;
    front->attachedBackBuffer->lock(pitch);
    // A locked back buffer makes the flip fail, and the failure is not counted in framesShown.
    EXPECT_FALSE(device.flip(*front));
    front->attachedBackBuffer->unlock();
    // The next two flips are forced to fail. The third succeeds, so only one frame of the four
    // tries is counted.
    device.simulatedFailedFlips = 2;
    EXPECT_FALSE(device.flip(*front));
    EXPECT_FALSE(device.flip(*front));
    EXPECT_TRUE(device.flip(*front));
    EXPECT_EQ(device.framesShown, 1u);
}

TEST(GraphicsDevice, ShowsFramesInADummyVideoWindow) {
    // The dummy SDL video driver lets a window be made without a real display. The hint is reset
    // at the end so later tests start clean.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    platform::WindowRequest request;
    request.title = "test";
    request.width = 64;
    request.height = 48;
    request.procedure = platform::defaultWindowProcedure;
    auto window = platform::Window::create(request);
    ASSERT_NE(window, nullptr);
    {
        // The device only gets window.get(), so this inner scope ends it before window.reset()
        // destroys the window it points at.
        platform::GraphicsDevice device;
        ASSERT_TRUE(device.setCooperativeLevel(window.get(), true));
        ASSERT_TRUE(device.setDisplayMode(64, 48, 16));
        platform::PixelSurface* front = device.createFlipChain();
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(device.hasScreen());
        front->attachedBackBuffer->fill(0xF800);
        EXPECT_TRUE(device.flip(*front));
        EXPECT_EQ(firstPixel(*front), 0xF800);
    }
    window.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
