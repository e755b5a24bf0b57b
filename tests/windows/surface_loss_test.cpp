// DirectDraw surfaces lost to another program (the full-screen window deactivated, as Alt-Tab does) are
// restored once and counted, so the pictures are drawn again; a failure with nothing lost counts nothing.
#include <gtest/gtest.h>

#include <ddraw.h>
#include <windows.h>

#include <memory>

#include "platform/graphics_device.h"
#include "platform/window.h"

namespace {

// The window size and the display mode the fixture sets, at 16 bits per pixel.
constexpr std::int32_t width = 640;
constexpr std::int32_t height = 480;

class SurfaceLoss : public ::testing::Test {
  protected:
    // Takes the display full-screen at 640x480x16, builds a flip chain and flips once, so each
    // test starts with surfaces in use and not lost.
    void SetUp() override {
        platform::WindowRequest request;
        request.title = "surface loss";
        request.className = "surface_loss_test";
        request.width = width;
        request.height = height;
        request.procedure = platform::defaultWindowProcedure;
        window = platform::Window::create(request);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(device.setCooperativeLevel(window.get(), true));
        ASSERT_TRUE(device.setDisplayMode(width, height, 16));
        front = device.createFlipChain();
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(device.flip(*front));
    }

    // Asks DirectDraw directly rather than the device, so the test does not rely on the code under
    // test to tell it whether the surface is lost.
    bool frontLost() const { return front->ddrawSurface()->IsLost() == DDERR_SURFACELOST; }

    std::unique_ptr<platform::Window> window;
    platform::GraphicsDevice device;
    platform::PixelSurface* front = nullptr;
};

// With nothing lost, restoreLostSurfaces returns false and the counter stays 0, even after a flip
// that succeeds.
TEST_F(SurfaceLoss, AFalseAlarmRestoresNothing) {
    ASSERT_FALSE(frontLost());
    EXPECT_FALSE(device.restoreLostSurfaces());
    EXPECT_EQ(device.surfacesRestored, 0u);
    EXPECT_TRUE(device.flip(*front));
    EXPECT_EQ(device.surfacesRestored, 0u);
}

// The two WM_ACTIVATEAPP messages act out switching away and back. The first flip after the loss
// fails but restores the surfaces and counts one; the next flip succeeds, and a later restore
// finds nothing more to count.
TEST_F(SurfaceLoss, ALossIsRestoredOnceByTheFlipThatMeetsIt) {
    SendMessageA(window->handle(), WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(window->handle(), WM_ACTIVATEAPP, TRUE, 0);
    ASSERT_TRUE(frontLost()) << "deactivating the window did not take the surfaces";
    EXPECT_FALSE(device.flip(*front));
    EXPECT_EQ(device.surfacesRestored, 1u);
    EXPECT_FALSE(frontLost());
    EXPECT_TRUE(device.flip(*front));
    EXPECT_FALSE(device.restoreLostSurfaces());
    EXPECT_EQ(device.surfacesRestored, 1u);
}

} // namespace
