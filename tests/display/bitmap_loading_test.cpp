// Bitmaps into surfaces: stretching, pixel-for-pixel copies, black as the transparent 0, source rectangles,
// failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "display/offscreen_surface.h"
#include "platform/bitmap.h"
#include "platform/graphics_device.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/pixels.h"

namespace {

// Palette index whose code the pixel shows (inverse of paletteCode).
int indexOf(std::uint16_t value) {
    // The top five bits give bits 0 to 4 of the index and the six middle bits give bits 5 to 10,
    // while the low five bits are ignored; for example 0x0820 gives 1 | (1 << 5) = 33.
    return (value >> 11) | (((value >> 5) & 63) << 5);
}

// Column c of the strip shows palette index c + 1, so every column is told apart and none is black.
std::vector<std::uint8_t> columnIndexes(int width, int height) {
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            indexes[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(x + 1);
    }
    return indexes;
}

std::vector<std::uint8_t> mixedIndexes(int width, int height) {
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
    return indexes;
}

// Each test gets its own device and TestResources object, built anew by the fixture.
struct BitmapLoading : testing::Test {
    platform::GraphicsDevice device;
    TestResources resources;
};

} // namespace

TEST_F(BitmapLoading, A239WideStripIsStretchedAcrossA254WideSurface) {
    resources.add(platform::ResourceKind::Bitmap, 104,
                  makeBmp8(239, 20, codePalette(), columnIndexes(239, 20)));
    OffscreenSurface strip;
    ASSERT_EQ(strip.create(&device, 254, 20, CapsVideoMemory), 1);
    ASSERT_EQ(strip.loadBitmap({104, ""}, 0, 0), 1);
    // Indexed by palette column, 1 to 239, so slot 0 stays unused.
    std::vector<bool> seen(240, false);
    int previous = 0;
    for (int x = 0; x < 254; ++x) {
        const int column = indexOf(readPixel(strip, x, 0));
        // Moving right, the column shown may stay the same or advance by exactly one, so no column
        // is skipped; previous starts at 0, so the first pixel must show 0 or 1.
        ASSERT_GE(column, previous) << x;
        ASSERT_LE(column, previous + 1) << x;
        seen[column] = true;
        previous = column;
        for (int y = 1; y < 20; ++y)
            ASSERT_EQ(readPixel(strip, x, y), readPixel(strip, x, 0));
    }
    EXPECT_EQ(indexOf(readPixel(strip, 0, 0)), 1);
    EXPECT_EQ(indexOf(readPixel(strip, 253, 0)), 239);
    // The 253 steps from pixel 0 to pixel 253 advance 238 times, from column 1 to 239, so exactly
    // 15 steps repeat a column and every column still appears.
    for (int column = 1; column <= 239; ++column)
        EXPECT_TRUE(seen[column]) << column;
}

TEST_F(BitmapLoading, SameSizeBitmapsAreCopiedPixelForPixel) {
    const auto indexes = mixedIndexes(31, 9);
    resources.add(platform::ResourceKind::Bitmap, 101, makeBmp8(31, 9, codePalette(), indexes));
    OffscreenSurface surface;
    ASSERT_EQ(surface.create(&device, 31, 9, CapsSystemMemory), 1);
    ASSERT_EQ(surface.loadBitmap({101, ""}, 0, 0), 1);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(readPixel(surface, x, y), paletteCode(indexes[y * 31 + x])) << x << "," << y;
    }
}

TEST_F(BitmapLoading, BlackBecomesZeroAndIsTransparentWhenBlitted) {
    const std::vector<Rgb> palette{{0, 0, 0}, {200, 100, 50}};
    resources.add(platform::ResourceKind::Bitmap, 105, makeBmp8(4, 1, palette, {0, 1, 0, 1}));
    OffscreenSurface picture;
    ASSERT_EQ(picture.createFromBitmap(&device, {105, ""}, CapsVideoMemory), 1);
    // Black pixels load as raw value 0, the value blits treat as transparent.
    EXPECT_EQ(readPixel(picture, 0, 0), 0);
    const std::uint16_t colour = readPixel(picture, 1, 0);
    EXPECT_NE(colour, 0);
    OffscreenSurface under;
    under.create(&device, 4, 1, CapsSystemMemory);
    under.fill(0x1234);
    ASSERT_EQ(picture.blit(under, 0, 0, 4, 1, 0, 0), 1);
    // Pixels 0 and 2 were black, so under keeps its fill there, while pixel 1 is copied.
    EXPECT_EQ(readPixel(under, 0, 0), 0x1234);
    EXPECT_EQ(readPixel(under, 1, 0), colour);
    EXPECT_EQ(readPixel(under, 2, 0), 0x1234);
}

TEST_F(BitmapLoading, ASourceRectangleIsScaledOverTheWholeSurface) {
    const auto indexes = mixedIndexes(8, 4);
    auto bitmap = platform::decodeBitmap(makeBmp8(8, 4, codePalette(), indexes), 0, 0);
    ASSERT_NE(bitmap, nullptr);
    OffscreenSurface surface;
    surface.create(&device, 8, 4, CapsSystemMemory);
    ASSERT_EQ(surface.drawBitmap(bitmap.get(), 2, 1, 4, 2), 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The 4 by 2 source rectangle at (2, 1) is doubled both ways over the 8 by 4 surface,
            // so surface pixel (x, y) shows source pixel (2 + x / 2, 1 + y / 2); for (5, 3) that
            // is source (4, 2), index 2 * 8 + 4 = 20.
            EXPECT_EQ(readPixel(surface, x, y), paletteCode(indexes[(1 + y / 2) * 8 + 2 + x / 2]))
                << x << "," << y;
        }
    }
}

TEST_F(BitmapLoading, DrawBitmapRefusesWhatItCannotDraw) {
    auto bitmap = platform::decodeBitmap(makeBmp8(8, 4, codePalette(), mixedIndexes(8, 4)), 0, 0);
    OffscreenSurface surface;
    // The surface has not been created yet, so the call fails.
    EXPECT_EQ(surface.drawBitmap(bitmap.get(), 0, 0, 0, 0), 0);
    surface.create(&device, 8, 4, CapsSystemMemory);
    surface.fill(0x3333);
    EXPECT_EQ(surface.drawBitmap(nullptr, 0, 0, 0, 0), 0);
    // A rectangle 5 wide starting at column 4 runs past the bitmap's 8 columns.
    EXPECT_EQ(surface.drawBitmap(bitmap.get(), 4, 0, 5, 0), 0);
    // A negative source start is refused.
    EXPECT_EQ(surface.drawBitmap(bitmap.get(), -1, 0, 2, 2), 0);
    // A width of 2147483647 makes the rectangle's right edge overflow a 32-bit int.
    EXPECT_EQ(surface.drawBitmap(bitmap.get(), 0, 0, 2147483647, 1), 0);
    surface.lock();
    // The same call on a locked surface is refused.
    EXPECT_EQ(surface.drawBitmap(bitmap.get(), 0, 0, 0, 0), 0);
    surface.unlock();
    // None of the refused calls wrote anything, so the fill value is still there.
    EXPECT_EQ(readPixel(surface, 0, 0), 0x3333);
}

TEST_F(BitmapLoading, AbsentOrCorruptBitmapsFailAndLeaveTheSurfaceAlone) {
    auto corrupt = makeBmp8(4, 4, codePalette(), mixedIndexes(4, 4));
    // Truncated to its first 60 bytes, the bitmap is corrupt.
    corrupt.resize(60);
    resources.add(platform::ResourceKind::Bitmap, 102, corrupt);
    OffscreenSurface surface;
    surface.create(&device, 4, 4, CapsSystemMemory);
    surface.fill(0x4444);
    // Id 101 was never added in this test, so it is absent.
    EXPECT_EQ(surface.loadBitmap({101, ""}, 0, 0), 0);
    EXPECT_EQ(surface.loadBitmap({102, ""}, 0, 0), 0);
    // An id of 0 with no path names nothing.
    EXPECT_EQ(surface.loadBitmap({0, ""}, 0, 0), 0);
    EXPECT_EQ(surface.loadBitmap({0, "/nonexistent/picture.bmp"}, 0, 0), 0);
    // None of the failed loads touched the surface.
    EXPECT_EQ(readPixel(surface, 3, 3), 0x4444);

    OffscreenSurface fresh;
    EXPECT_EQ(fresh.createFromBitmap(&device, {102, ""}, CapsSystemMemory), 0);
    // A failed createFromBitmap leaves no surface behind.
    EXPECT_EQ(fresh.surface, nullptr);
}

TEST_F(BitmapLoading, OnlyPathNamesFallBackToAFile) {
    resources.add(platform::ResourceKind::Bitmap, 999, makeBmp8(1, 1, codePalette(), {1}));
    const std::string path = testing::TempDir() + "bitmap_loading_test.bmp";
    const auto bytes = makeBmp8(2, 2, codePalette(), {5, 6, 7, 8});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    OffscreenSurface surface;
    surface.create(&device, 2, 2, CapsSystemMemory);
    surface.fill(0);
    // With a nonzero id the path is not tried, so the file is not loaded even though it exists.
    EXPECT_EQ(surface.loadBitmap({101, path}, 0, 0), 0);
    EXPECT_EQ(readPixel(surface, 0, 0), 0);
    // Id 0 sends the load to the file at path; its last pixel holds index 8.
    EXPECT_EQ(surface.loadBitmap({0, path}, 0, 0), 1);
    EXPECT_EQ(readPixel(surface, 1, 1), paletteCode(8));
    std::remove(path.c_str());
}

TEST_F(BitmapLoading, CreateFromBitmapTakesTheBitmapsOwnSize) {
    const auto indexes = mixedIndexes(18, 7);
    resources.add(platform::ResourceKind::Bitmap, 102, makeBmp8(18, 7, codePalette(), indexes));
    OffscreenSurface font;
    ASSERT_EQ(font.createFromBitmap(&device, {102, ""}, CapsVideoMemory), 1);
    EXPECT_EQ(font.width, 18);
    EXPECT_EQ(font.height, 7);
    // Reading the last pixel shows that the whole 18 by 7 bitmap landed in place.
    EXPECT_EQ(readPixel(font, 17, 6), paletteCode(indexes[6 * 18 + 17]));
    OffscreenSurface noDevice;
    // Without a device nothing can be created.
    EXPECT_EQ(noDevice.createFromBitmap(nullptr, {102, ""}, CapsVideoMemory), 0);
}

TEST_F(BitmapLoading, ARequestedLoadSizeIsStretchedOverTheSurface) {
    resources.add(platform::ResourceKind::Bitmap, 103, makeBmp8(2, 1, codePalette(), {1, 2}));
    OffscreenSurface surface;
    surface.create(&device, 8, 2, CapsSystemMemory);
    // The 2 by 1 bitmap is spread over the whole 8 by 2 surface, each source pixel covering four
    // columns of both rows: columns 0 to 3 show index 1 and columns 4 to 7 show index 2.
    ASSERT_EQ(surface.loadBitmap({103, ""}, 4, 1), 1);
    EXPECT_EQ(readPixel(surface, 0, 1), paletteCode(1));
    EXPECT_EQ(readPixel(surface, 3, 0), paletteCode(1));
    EXPECT_EQ(readPixel(surface, 4, 0), paletteCode(2));
    EXPECT_EQ(readPixel(surface, 7, 1), paletteCode(2));
}
