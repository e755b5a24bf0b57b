// The display: creation in both modes, clip lists and their bound, clipped blits, present and its flip rules.
#include <gtest/gtest.h>

#include "display/display_surface.h"
#include "display/offscreen_surface.h"
#include "tests/support/pixels.h"

namespace {

// Size used by the fixture's display and by every pixel check below.
constexpr std::int32_t screenW = 640;
constexpr std::int32_t screenH = 480;

struct HeadlessDisplay : testing::Test {
    // A null window and windowed 0 ask for a full-screen 640 by 480, 16-bit display; every test of
    // this fixture stops at once if it cannot be made.
    void SetUp() override { ASSERT_EQ(display.create(nullptr, screenW, screenH, 16, 0), 1); }
    // release runs after each test, so each test starts from a fresh display.
    void TearDown() override { display.release(); }

    void clipToScreen() {
        // One rectangle covering the whole screen, so blits are cut at the screen edges.
        const platform::ClipRect screen{0, 0, screenW, screenH};
        ASSERT_EQ(display.setClipList(1, &screen), 1);
    }

    DisplaySurface display;
};

// Source pixel (x, y) of the pattern: never 0.
std::uint16_t patternValue(int x, int y) {
    // For x below 100 and y below 50 the values run from 1 to 5000, all different and none 0, so a
    // blitted pixel can never be mistaken for the black background; for example (3, 2) gives 204.
    return static_cast<std::uint16_t>(1 + x + 100 * y);
}

} // namespace

TEST_F(HeadlessDisplay, FullScreenHasAFlipChainClearedToBlack) {
    EXPECT_EQ(display.windowed, 0);
    EXPECT_EQ(display.bitsPerPixel, 16);
    ASSERT_NE(display.directDraw, nullptr);
    ASSERT_NE(display.primary, nullptr);
    // In full-screen mode the back buffer that is drawn into is the one attached to the primary,
    // so present can flip between them.
    EXPECT_EQ(display.primary->attachedBackBuffer, display.surface);
    EXPECT_EQ(readPixel(display, 639, 479), 0);
    EXPECT_EQ(readPixel(*display.primary, 0, 0), 0);
}

TEST(DisplayCreate, AnyWindowedValueButOneMeansFullScreen) {
    struct Case {
        int windowed;
        std::uint8_t flag;
        std::int32_t depth;
    };
    // Only windowed 1 gives a windowed display; 0, 2 and -1 all give full screen, the only mode
    // with a back buffer attached to the primary.
    for (const Case& c : {Case{0, 0, 16}, Case{2, 0, 16}, Case{-1, 0, 16}, Case{1, 1, 16}}) {
        SCOPED_TRACE(c.windowed);
        DisplaySurface display;
        ASSERT_EQ(display.create(nullptr, 320, 200, 16, c.windowed), 1);
        EXPECT_EQ(display.windowed, c.flag);
        EXPECT_EQ(display.bitsPerPixel, c.depth);
        EXPECT_EQ(display.primary->attachedBackBuffer != nullptr, c.flag == 0);
        EXPECT_EQ(display.release(), 1);
    }
}

TEST(DisplayCreate, WindowedTakesTheFrontSurfacesDepthWhateverWasAsked) {
    DisplaySurface display;
    ASSERT_EQ(display.create(nullptr, 320, 200, 24, 1), 1);
    // The windowed display takes its depth from the front surface, 16 bits here, not the 24 asked
    // for, and it gets a clipper.
    EXPECT_EQ(display.bitsPerPixel, 16);
    EXPECT_NE(display.clipper, nullptr);
}

TEST(DisplayCreate, UnsupportedModeFailsAndLeavesNothingBehind) {
    DisplaySurface display;
    // A 24-bit full-screen mode is refused, and whatever was built is released, so every pointer
    // is null again.
    EXPECT_EQ(display.create(nullptr, 640, 480, 24, 0), 0);
    EXPECT_EQ(display.directDraw, nullptr);
    EXPECT_EQ(display.primary, nullptr);
    EXPECT_EQ(display.surface, nullptr);
    // A zero width fails in windowed mode as well.
    EXPECT_EQ(display.create(nullptr, 0, 480, 16, 1), 0);
    EXPECT_EQ(display.directDraw, nullptr);
}

TEST(DisplayCreate, EightBitFullScreenGetsTheDefaultPalette) {
    DisplaySurface display;
    ASSERT_EQ(display.create(nullptr, 320, 200, 8, 0), 1);
    EXPECT_EQ(display.bitsPerPixel, 8);
    // In 8-bit full-screen mode the palette gets the default ramps: entry 63 ends the red ramp at
    // 252 and entry 64 starts the green ramp at 0.
    EXPECT_EQ(display.paletteEntries[63].red, 252);
    EXPECT_EQ(display.paletteEntries[64].green, 0);
    EXPECT_EQ(display.paletteEntries[64].flags, 4);
}

TEST(DisplayRelease, ReleasingAnEmptyDisplayDoesNothing) {
    DisplaySurface display;
    // Releasing a display that was never created succeeds, while present and setClipList fail on
    // it.
    EXPECT_EQ(display.release(), 1);
    EXPECT_EQ(display.present(), 0);
    const platform::ClipRect screen{0, 0, 640, 480};
    EXPECT_EQ(display.setClipList(1, &screen), 0);
}

TEST(ClipRegion, BoundOfOneRectangleIsThatRectangle) {
    const platform::ClipRect screen{0, 0, 640, 480};
    platform::ClipRegion region = makeClipRegion(1, &screen);
    EXPECT_EQ(region.bound.left, 0);
    EXPECT_EQ(region.bound.top, 0);
    EXPECT_EQ(region.bound.right, 640);
    EXPECT_EQ(region.bound.bottom, 480);
    ASSERT_EQ(region.rectangles.size(), 1u);
}

TEST(ClipRegion, BoundOfNoRectanglesStaysAtItsStart) {
    platform::ClipRegion region = makeClipRegion(0, nullptr);
    // The bound starts inverted, with left and top at 64000 and right and bottom at -64000, and
    // each rectangle widens it; with no rectangles it keeps these start values.
    EXPECT_EQ(region.bound.left, 64000);
    EXPECT_EQ(region.bound.top, 64000);
    EXPECT_EQ(region.bound.right, -64000);
    EXPECT_EQ(region.bound.bottom, -64000);
    EXPECT_TRUE(region.rectangles.empty());
}

TEST(ClipRegion, BoundCoversEveryRectangle) {
    const platform::ClipRect pieces[] = {{10, 20, 30, 40}, {-5, 25, 15, 90}, {0, 0, 1, 1}};
    platform::ClipRegion region = makeClipRegion(3, pieces);
    // Expected bound: left -5 and bottom 90 come from the second rectangle, top 0 from the third
    // and right 30 from the first.
    EXPECT_EQ(region.bound.left, -5);
    EXPECT_EQ(region.bound.top, 0);
    EXPECT_EQ(region.bound.right, 30);
    EXPECT_EQ(region.bound.bottom, 90);
}

TEST_F(HeadlessDisplay, SetClipListInstallsANewClipperOnTheBackBuffer) {
    clipToScreen();
    ASSERT_NE(display.clipper, nullptr);
    // The new clipper is attached to the back buffer.
    EXPECT_EQ(display.surface->attachedClipper(), display.clipper);
    EXPECT_EQ(display.clipper->region.bound.right, 640);
    platform::Clipper* first = display.clipper;
    EXPECT_EQ(display.setClipList(0, nullptr), 1);
    // Each call makes a new clipper instead of reusing the old one.
    EXPECT_NE(display.clipper, first);
    EXPECT_EQ(display.clipper->region.bound.left, 64000);
    // A negative count, or a positive count with no rectangles, is refused.
    EXPECT_EQ(display.setClipList(-1, nullptr), 0);
    EXPECT_EQ(display.setClipList(2, nullptr), 0);
}

TEST_F(HeadlessDisplay, ScreenClipCutsBlitsPartlyOffScreenAndDropsThoseWhollyOff) {
    clipToScreen();
    platform::GraphicsDevice* device = display.directDraw;
    OffscreenSurface source;
    ASSERT_EQ(source.create(device, 100, 50, CapsSystemMemory), 1);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x)
            writePixel(source, x, y, patternValue(x, y));
    }
    struct Case {
        std::int32_t x, y;
        int visiblePixels;
    };
    // visiblePixels is the part of the 100 by 50 source left on screen: at (-30, 10) 70 columns
    // times 50 rows give 3500, at (590, 455) 50 by 25 give 1250, and at (-100, 10) or (640, 0)
    // nothing remains.
    const Case cases[] = {
        {10, 10, 5000},  {-30, 10, 3500},  {600, 10, 2000},  {10, -20, 3000},
        {10, 450, 3000}, {-50, -25, 1250}, {590, 455, 1250}, {-100, 10, 0},
        {640, 0, 0},     {0, 480, 0},      {10, -50, 0},     {-5000, 9000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        // Clearing to 0 before each case keeps the last case's pixels from being counted.
        display.fill(0);
        EXPECT_EQ(source.blit(display, c.x, c.y, 100, 50, 0, 0), 1);
        const std::uint8_t* bits = display.lock();
        int drawn = 0;
        int wrong = 0;
        for (int py = 0; py < screenH; ++py) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(
                bits + static_cast<std::ptrdiff_t>(display.pitch) * py);
            for (int px = 0; px < screenW; ++px) {
                // Pixels inside the placed source must match the pattern shifted by the blit
                // position, and every other pixel must still be 0.
                const bool inside = px >= c.x && px < c.x + 100 && py >= c.y && py < c.y + 50;
                const std::uint16_t expected = inside ? patternValue(px - c.x, py - c.y) : 0;
                if (row[px] != expected) ++wrong;
                if (row[px] != 0) ++drawn;
            }
        }
        display.unlock();
        // wrong checks the placement and drawn checks that the clipped size is exact.
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(drawn, c.visiblePixels);
    }
}

TEST_F(HeadlessDisplay, WithoutAClipListABlitReachingOffScreenFails) {
    platform::GraphicsDevice* device = display.directDraw;
    OffscreenSurface source;
    source.create(device, 100, 50, CapsSystemMemory);
    source.fill(0x1111);
    // Without a clipper, a blit reaching past the left edge fails as a whole and draws nothing,
    // not even its on-screen part.
    EXPECT_EQ(source.blit(display, -30, 10, 100, 50, 0, 0), 0);
    EXPECT_EQ(readPixel(display, 0, 10), 0);
    // At (540, 430) the 100 by 50 source ends exactly at (640, 480), so it fits and succeeds; its
    // last pixel lands at (639, 479).
    EXPECT_EQ(source.blit(display, 540, 430, 100, 50, 0, 0), 1);
    EXPECT_EQ(readPixel(display, 639, 479), 0x1111);
}

TEST_F(HeadlessDisplay, AnEmptyClipListLetsNothingThrough) {
    EXPECT_EQ(display.setClipList(0, nullptr), 1);
    OffscreenSurface source;
    source.create(display.directDraw, 10, 10, CapsSystemMemory);
    source.fill(0x2222);
    // An empty clip list still reports success but lets no pixel through.
    EXPECT_EQ(source.blit(display, 0, 0, 10, 10, 0, 0), 1);
    EXPECT_EQ(readPixel(display, 5, 5), 0);
}

TEST_F(HeadlessDisplay, PresentFlipsTheBackBufferToTheFront) {
    display.fill(0x7E0);
    EXPECT_EQ(display.present(), 1);
    EXPECT_EQ(readPixel(*display.primary, 320, 240), 0x7E0);
    // framesShown counts the flips the device has made.
    EXPECT_EQ(display.directDraw->framesShown, 1u);
}

TEST_F(HeadlessDisplay, PresentWhileLockedReturnsZeroAndDoesNotFlip) {
    display.fill(0x7E0);
    ASSERT_NE(display.lock(), nullptr);
    // Present refuses while the back buffer is locked, so the front surface stays black.
    EXPECT_EQ(display.present(), 0);
    EXPECT_EQ(display.directDraw->framesShown, 0u);
    display.unlock();
    EXPECT_EQ(readPixel(*display.primary, 0, 0), 0);
}

TEST_F(HeadlessDisplay, FlipRetriesAreBounded) {
    // With maxFlipAttempts - 1 failures, the last allowed attempt succeeds and one frame is shown.
    display.directDraw->simulatedFailedFlips = maxFlipAttempts - 1;
    EXPECT_EQ(display.present(), 1);
    EXPECT_EQ(display.directDraw->framesShown, 1u);
    display.directDraw->simulatedFailedFlips = 1000;
    EXPECT_EQ(display.present(), 0);
    // With more failures than attempts, present stops after maxFlipAttempts tries, each taking one
    // failure off the counter, and shows nothing new.
    EXPECT_EQ(display.directDraw->simulatedFailedFlips, 1000u - maxFlipAttempts);
    EXPECT_EQ(display.directDraw->framesShown, 1u);
}

TEST(WindowedDisplay, PresentCopiesTheBackBufferAndReportsSuccessEvenWhenLocked) {
    DisplaySurface display;
    ASSERT_EQ(display.create(nullptr, 64, 48, 16, 1), 1);
    display.fill(0x001F);
    // A windowed present copies the back buffer to the front surface instead of flipping, and it
    // returns 1 even while the surface is locked.
    EXPECT_EQ(display.present(), 1);
    EXPECT_EQ(readPixel(*display.primary, 63, 47), 0x001F);
    display.lock();
    EXPECT_EQ(display.present(), 1);
    display.unlock();
}
