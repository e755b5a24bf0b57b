// Pixel surfaces: sizes, lock bookkeeping, fills, colour-keyed and clipped copies, scaling.
#include <gtest/gtest.h>

#include "platform/pixel_surface.h"
#include "tests/support/pixels.h"

namespace {

using platform::ClipRect;
using platform::PixelSurface;

// Pixel (x, y) of a pattern surface: never 0, distinct everywhere.
std::uint16_t patternValue(int x, int y) {
    // For example (2, 3) gives 1 + 2 + 192 = 195. The values stay distinct while x is below 64,
    // and every pattern surface here is at most 8 wide.
    return static_cast<std::uint16_t>(1 + x + 64 * y);
}

// Each writePixel locks and unlocks once, so the returned surface is left unlocked and ready for
// blits.
std::unique_ptr<PixelSurface> patternSurface(int width, int height) {
    auto surface = PixelSurface::create(width, height, 16);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            writePixel(*surface, x, y, patternValue(x, y));
    }
    return surface;
}

} // namespace

TEST(PixelSurfaceCreate, AcceptsOnlySaneSizesAndDepths) {
    struct Case {
        std::int32_t width, height, depth;
        bool made;
    };
    // One pixel of 8193 is refused, as are zero or negative sides and depths other than 8 and 16.
    // The accepted 16-bit and 8-bit surfaces report the depth they were made with.
    const Case cases[] = {{1, 1, 16, true},    {640, 480, 16, true}, {8, 8, 8, true},
                          {0, 10, 16, false},  {10, -1, 16, false},  {8193, 1, 16, false},
                          {10, 10, 24, false}, {10, 10, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        auto surface = PixelSurface::create(c.width, c.height, c.depth);
        EXPECT_EQ(surface != nullptr, c.made);
        if (surface) {
            EXPECT_EQ(surface->bitsPerPixel(), c.depth);
        }
    }
}

TEST(PixelSurfaceLock, SecondLockFailsAndUnlockNeedsALock) {
    auto surface = PixelSurface::create(4, 4, 16);
    std::int32_t pitch = 0;
    EXPECT_FALSE(surface->unlock());
    ASSERT_NE(surface->lock(pitch), nullptr);
    // Four 16-bit pixels take 8 bytes, so each row is at least that long. Padding may make it
    // longer.
    EXPECT_GE(pitch, 8);
    // A second lock returns nullptr. Then exactly one unlock succeeds, and one with no lock held
    // returns false.
    EXPECT_EQ(surface->lock(pitch), nullptr);
    EXPECT_TRUE(surface->unlock());
    EXPECT_FALSE(surface->unlock());
}

TEST(PixelSurfaceFill, FillsEveryPixelButNotWhileLocked) {
    auto surface = PixelSurface::create(5, 3, 16);
    ASSERT_TRUE(surface->fill(0xBEEF));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(readPixel(*surface, x, y), 0xBEEF);
    }
    std::int32_t pitch = 0;
    surface->lock(pitch);
    // Fill is refused while locked, and the pixels keep 0xBEEF, as the check at (2, 1) shows.
    EXPECT_FALSE(surface->fill(0));
    surface->unlock();
    EXPECT_EQ(readPixel(*surface, 2, 1), 0xBEEF);
}

TEST(PixelSurfaceBlit, SkipsTheColourKeyOnlyWhenOneIsSet) {
    auto source = PixelSurface::create(2, 1, 16);
    writePixel(*source, 0, 0, 0);
    writePixel(*source, 1, 0, 0x1234);
    auto destination = PixelSurface::create(2, 1, 16);

    destination->fill(0xFFFF);
    // With no colour key set, the black 0 pixel is copied like any other and overwrites 0xFFFF.
    ASSERT_TRUE(source->blit(*destination, {0, 0, 2, 1}, {0, 0, 2, 1}));
    EXPECT_EQ(readPixel(*destination, 0, 0), 0);

    source->setColourKey(0);
    destination->fill(0xFFFF);
    // With key 0 set, the 0 pixel is skipped and the destination keeps 0xFFFF, while 0x1234 is
    // still copied.
    ASSERT_TRUE(source->blit(*destination, {0, 0, 2, 1}, {0, 0, 2, 1}));
    EXPECT_EQ(readPixel(*destination, 0, 0), 0xFFFF);
    EXPECT_EQ(readPixel(*destination, 1, 0), 0x1234);
}

TEST(PixelSurfaceBlit, RefusesBadRectanglesWithoutAClipper) {
    auto source = patternSurface(8, 8);
    auto destination = PixelSurface::create(16, 16, 16);
    struct Case {
        ClipRect to, from;
        bool ok;
    };
    // Rectangles are left, top, right, bottom, with right and bottom exclusive: {8, 8, 16, 16}
    // exactly fills the 16 × 16 destination. The failures are a destination past the right edge, a
    // negative left, a source past its 8-wide edge, a 4 × 4 target for 8 × 8 pixels (blit does not
    // scale), an empty rectangle and an inverted one.
    const Case cases[] = {
        {{0, 0, 8, 8}, {0, 0, 8, 8}, true},   {{8, 8, 16, 16}, {0, 0, 8, 8}, true},
        {{9, 0, 17, 8}, {0, 0, 8, 8}, false}, {{-1, 0, 7, 8}, {0, 0, 8, 8}, false},
        {{0, 0, 8, 8}, {1, 0, 9, 8}, false},  {{0, 0, 4, 4}, {0, 0, 8, 8}, false},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, false},  {{4, 4, 2, 2}, {4, 4, 2, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.left << "," << c.to.top << " from " << c.from.left);
        destination->fill(0);
        EXPECT_EQ(source->blit(*destination, c.to, c.from), c.ok);
        if (!c.ok) {
            // The pattern at (0, 0) is 1, so any partial write before the refusal would show here.
            EXPECT_EQ(readPixel(*destination, 0, 0), 0);
        }
    }
}

TEST(PixelSurfaceBlit, ClipperCutsToItsRectanglesAndTheSurface) {
    auto source = patternSurface(4, 4);
    auto destination = PixelSurface::create(10, 10, 16);
    platform::Clipper clipper;
    clipper.hasRegion = true;
    // Drawing is allowed only in columns 0 to 4 and 7 to 11. Without a clipper such rectangles
    // would be refused, but here the second one, which runs past the 10-wide surface, is cut down
    // instead.
    clipper.region.rectangles = {{0, 0, 5, 10}, {7, 0, 12, 10}};
    destination->setClipper(&clipper);
    destination->fill(0);
    // This target covers columns 3 to 6. Columns 3 and 4 are drawn and columns 5 and 6 fall in the
    // gap.
    ASSERT_TRUE(source->blit(*destination, {3, 2, 7, 6}, {0, 0, 4, 4}));
    // This target covers columns 8 to 11. Clipping to the surface keeps only 8 and 9, which show
    // source columns 0 and 1.
    ASSERT_TRUE(source->blit(*destination, {8, 2, 12, 6}, {0, 0, 4, 4}));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            std::uint16_t expected = 0;
            bool allowed = x < 5 || x >= 7;
            if (allowed && y >= 2 && y < 6 && x >= 3 && x < 7) expected = patternValue(x - 3, y - 2);
            if (allowed && y >= 2 && y < 6 && x >= 8) expected = patternValue(x - 8, y - 2);
            ASSERT_EQ(readPixel(*destination, x, y), expected) << x << "," << y;
        }
    }
}

TEST(PixelSurfaceBlit, FailsWhileEitherSurfaceIsLocked) {
    auto source = patternSurface(2, 2);
    auto destination = PixelSurface::create(2, 2, 16);
    std::int32_t pitch = 0;
    source->lock(pitch);
    // A lock on either side fails the blit. The last call shows that both unlocked succeeds.
    EXPECT_FALSE(source->blit(*destination, {0, 0, 2, 2}, {0, 0, 2, 2}));
    source->unlock();
    destination->lock(pitch);
    EXPECT_FALSE(source->blit(*destination, {0, 0, 2, 2}, {0, 0, 2, 2}));
    destination->unlock();
    EXPECT_TRUE(source->blit(*destination, {0, 0, 2, 2}, {0, 0, 2, 2}));
}

TEST(PixelSurfaceBlit, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
    auto surface = patternSurface(6, 1);
    // Copies pixels 0 to 4 one place to the right within the same surface. Each result equals the
    // original left neighbour, so the copy reads the source as it was before any write, not pixels
    // it has just overwritten.
    ASSERT_TRUE(surface->blit(*surface, {1, 0, 6, 1}, {0, 0, 5, 1}));
    EXPECT_EQ(readPixel(*surface, 0, 0), patternValue(0, 0));
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(readPixel(*surface, x, 0), patternValue(x - 1, 0));
}

TEST(PixelSurfaceBlit, RefusesSurfacesOfDifferentDepths) {
    auto source = PixelSurface::create(2, 2, 8);
    auto destination = PixelSurface::create(2, 2, 16);
    // Blit never converts between 8-bit and 16-bit pixels, so mismatched depths fail. Converting
    // is left to stretchFrom.
    EXPECT_FALSE(source->blit(*destination, {0, 0, 2, 2}, {0, 0, 2, 2}));
}

TEST(PixelSurfaceStretch, ScalesTheSourceRectangleOverTheWholeSurface) {
    auto source = patternSurface(4, 4);
    auto destination = PixelSurface::create(4, 4, 16);
    // The 2 × 2 source corner is spread over all 4 × 4 pixels, so each source pixel fills a 2 × 2
    // block. For example destination (3, 1) reads source (2 + 1, 2 + 0) = (3, 2).
    ASSERT_TRUE(destination->stretchFrom(*source, {2, 2, 4, 4}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(readPixel(*destination, x, y), patternValue(2 + x / 2, 2 + y / 2));
    }
}

TEST(PixelSurfaceStretch, RefusesRectanglesOutsideTheSource) {
    auto source = patternSurface(4, 4);
    auto destination = PixelSurface::create(4, 4, 16);
    destination->fill(7);
    // The three refusals are a right edge of 5 past the 4-wide source, a negative left, and a
    // zero-width rectangle. The destination keeps its fill of 7 through all of them.
    EXPECT_FALSE(destination->stretchFrom(*source, {2, 2, 5, 4}));
    EXPECT_FALSE(destination->stretchFrom(*source, {-1, 0, 2, 2}));
    EXPECT_FALSE(destination->stretchFrom(*source, {1, 1, 1, 3}));
    EXPECT_EQ(readPixel(*destination, 0, 0), 7);
}

TEST(PixelSurfaceStretch, ConvertsIntoAnIndexedSurfaceThroughItsPalette) {
    auto source = PixelSurface::create(2, 2, 16);
    source->fill(0xF800);
    auto destination = PixelSurface::create(2, 2, 8);
    platform::Palette palette{};
    // Only entries 5 (255, 0, 0) and 9 (0, 0, 255) are set, and the rest stay zeroed. The 5-6-5
    // red 0xF800 is expected to become index 5.
    palette[5] = {255, 0, 0, 0};
    palette[9] = {0, 0, 255, 0};
    ASSERT_TRUE(destination->setPalette(palette));
    ASSERT_TRUE(destination->stretchFrom(*source, {0, 0, 2, 2}));
    std::int32_t pitch = 0;
    const std::uint8_t* bits = destination->lock(pitch);
    EXPECT_EQ(bits[0], 5);
    // At one byte per 8-bit pixel, bits[pitch + 1] is pixel (1, 1).
    EXPECT_EQ(bits[pitch + 1], 5);
    destination->unlock();
}
