// Surface rules: locking, unlocking, fills, colour key 0, surfaces that were never created, the default
// palette.
#include <gtest/gtest.h>

#include "display/offscreen_surface.h"
#include "platform/graphics_device.h"
#include "tests/support/pixels.h"

TEST(SurfaceLock, TwoLocksGiveOnePointerAndOneUnlockEndsThem) {
    platform::GraphicsDevice device;
    OffscreenSurface surface;
    ASSERT_EQ(surface.create(&device, 8, 4, CapsSystemMemory), 1);
    // The pitch is known only while the surface is locked; it reads 0 otherwise.
    EXPECT_EQ(surface.pitch, 0);
    std::uint8_t* first = surface.lock();
    ASSERT_NE(first, nullptr);
    // A second lock returns the same pointer instead of failing.
    EXPECT_EQ(surface.lock(), first);
    // A row of 8 pixels at 2 bytes each needs at least 16 bytes.
    EXPECT_GE(surface.pitch, 16);
    // One unlock ends both locks, clearing lockedBits and the pitch.
    EXPECT_EQ(surface.unlock(), 1);
    EXPECT_EQ(surface.lockedBits, nullptr);
    EXPECT_EQ(surface.pitch, 0);
    // With no lock left, a second unlock fails.
    EXPECT_EQ(surface.unlock(), 0);
    // The surface can be locked again after that.
    EXPECT_NE(surface.lock(), nullptr);
}

TEST(SurfaceLock, UnlockWithoutALockFails) {
    platform::GraphicsDevice device;
    OffscreenSurface surface;
    surface.create(&device, 2, 2, CapsVideoMemory);
    EXPECT_EQ(surface.unlock(), 0);
}

TEST(Surface, NeverCreatedDoesNothingAndReportsFailure) {
    OffscreenSurface empty;
    platform::GraphicsDevice device;
    OffscreenSurface other;
    other.create(&device, 2, 2, CapsSystemMemory);
    EXPECT_EQ(empty.lock(), nullptr);
    EXPECT_EQ(empty.unlock(), 0);
    EXPECT_EQ(empty.fill(0), 0);
    // A blit fails when either side was never created.
    EXPECT_EQ(empty.blit(other, 0, 0, 2, 2, 0, 0), 0);
    EXPECT_EQ(other.blit(empty, 0, 0, 2, 2, 0, 0), 0);
    // Creating a surface with no device fails.
    EXPECT_EQ(empty.create(nullptr, 2, 2, CapsSystemMemory), 0);
}

TEST(OffscreenSurfaceCreate, TakesTheSizeAndTheDevicesDepth) {
    platform::GraphicsDevice device;
    OffscreenSurface surface;
    ASSERT_EQ(surface.create(&device, 200, 220, CapsVideoMemory), 1);
    EXPECT_EQ(surface.width, 200);
    EXPECT_EQ(surface.height, 220);
    // The depth comes from the device, which gives 16 bits here.
    EXPECT_EQ(surface.bitsPerPixel, 16);
    // A zero or negative width or height is refused.
    EXPECT_EQ(surface.create(&device, 0, 220, CapsVideoMemory), 0);
    EXPECT_EQ(surface.create(&device, 200, -5, CapsVideoMemory), 0);
}

TEST(OffscreenSurfaceCreate, EightBitSurfacesGetTheDefaultPalette) {
    platform::GraphicsDevice device;
    // Switching the device to an 8-bit mode first makes new surfaces 8-bit.
    ASSERT_TRUE(device.setDisplayMode(320, 200, 8));
    OffscreenSurface surface;
    ASSERT_EQ(surface.create(&device, 4, 4, CapsSystemMemory), 1);
    EXPECT_EQ(surface.bitsPerPixel, 8);
    // Entry 255 ends the grey ramp at 252.
    EXPECT_EQ(surface.paletteEntries[255].red, 252);
    EXPECT_EQ(surface.paletteEntries[255].flags, PaletteNoCollapse);
}

TEST(SurfaceFill, FillsTheWholeSurfaceWithTheRawValue) {
    platform::GraphicsDevice device;
    OffscreenSurface surface;
    surface.create(&device, 3, 3, CapsSystemMemory);
    // The value is written exactly as given, not converted from a colour.
    EXPECT_EQ(surface.fill(0xABCD), 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(readPixel(surface, x, y), 0xABCD);
    }
}

TEST(SurfaceBlit, SourcePixelsOfValueZeroLeaveTheDestinationAlone) {
    platform::GraphicsDevice device;
    OffscreenSurface source;
    OffscreenSurface destination;
    source.create(&device, 4, 1, CapsSystemMemory);
    destination.create(&device, 6, 1, CapsSystemMemory);
    source.fill(0);
    writePixel(source, 1, 0, 0x0001);
    writePixel(source, 3, 0, 0xFFFF);
    destination.fill(0x5555);
    // The 4-pixel source lands on columns 1 to 4; its 0 pixels, source columns 0 and 2, leave
    // destination columns 1 and 3 alone, while even 0x0001 is copied, so only an exact 0 is
    // transparent.
    ASSERT_EQ(source.blit(destination, 1, 0, 4, 1, 0, 0), 1);
    const std::uint16_t expected[] = {0x5555, 0x5555, 0x0001, 0x5555, 0xFFFF, 0x5555};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(readPixel(destination, x, 0), expected[x]) << x;
}

TEST(SurfaceBlit, CopiesFromTheSourceOffset) {
    platform::GraphicsDevice device;
    OffscreenSurface source;
    OffscreenSurface destination;
    source.create(&device, 4, 4, CapsSystemMemory);
    destination.create(&device, 4, 4, CapsSystemMemory);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            writePixel(source, x, y, static_cast<std::uint16_t>(1 + x + 4 * y));
    }
    destination.fill(0);
    // The 2 by 2 rectangle is read from source (2, 1), so destination (0, 0) gets 1 + 2 + 4 = 7
    // and (1, 1) gets source (3, 2), 1 + 3 + 8 = 12; (2, 2) lies outside the rectangle and stays
    // 0.
    ASSERT_EQ(source.blit(destination, 0, 0, 2, 2, 2, 1), 1);
    EXPECT_EQ(readPixel(destination, 0, 0), 1 + 2 + 4);
    EXPECT_EQ(readPixel(destination, 1, 1), 1 + 3 + 8);
    EXPECT_EQ(readPixel(destination, 2, 2), 0);
}

TEST(SurfaceBlit, RectanglesThatOverflow32BitsFail) {
    platform::GraphicsDevice device;
    OffscreenSurface source;
    OffscreenSurface destination;
    source.create(&device, 4, 4, CapsSystemMemory);
    destination.create(&device, 4, 4, CapsSystemMemory);
    // Adding the width 4 to 2147483647 would overflow a 32-bit int, so the blit is refused; the
    // same holds for the source x below and for 2147483646 plus the height 4.
    EXPECT_EQ(source.blit(destination, 2147483647, 0, 4, 4, 0, 0), 0);
    EXPECT_EQ(source.blit(destination, 0, 0, 4, 4, 2147483647, 0), 0);
    EXPECT_EQ(source.blit(destination, 0, 2147483646, 4, 4, 0, 0), 0);
}

TEST(DefaultPalette, RampsOfRedGreenBlueAndGrey) {
    platform::Palette entries{};
    buildDefaultPalette(entries);
    struct Case {
        int index;
        std::uint8_t red, green, blue;
    };
    // There are four ramps of 64 entries, red, green, blue and grey, each rising by 4 per entry:
    // entry 200 is 8 entries into the grey ramp, so it gets 8 * 4 = 32, and each ramp ends at 63 *
    // 4 = 252.
    const Case cases[] = {{0, 0, 0, 0},   {1, 4, 0, 0},      {63, 252, 0, 0},     {64, 0, 0, 0},
                          {65, 0, 4, 0},  {127, 0, 252, 0},  {128, 0, 0, 0},      {191, 0, 0, 252},
                          {192, 0, 0, 0}, {200, 32, 32, 32}, {255, 252, 252, 252}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(entries[c.index].red, c.red);
        EXPECT_EQ(entries[c.index].green, c.green);
        EXPECT_EQ(entries[c.index].blue, c.blue);
    }
    // Every entry carries flags 4.
    for (const platform::PaletteEntry& entry : entries)
        EXPECT_EQ(entry.flags, 4);
}
