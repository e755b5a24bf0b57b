// BMP decoding: 8-bit pictures into 5-6-5 with black as 0, scaling on load, and bad bytes refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/bitmap.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/pixels.h"

namespace {

// Builds width × height palette indexes counting up from 0 and wrapping after 255, so a 13 × 7
// picture gets the 91 values 0 to 90 and no two pixels share an index.
std::vector<std::uint8_t> rampIndexes(int width, int height) {
    // The width is widened to size_t before multiplying, so the product is not formed in int.
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::uint8_t>(i % 256);
    return indexes;
}

} // namespace

TEST(DecodeBitmap, ConvertsPaletteColoursTo565WithBlackAsZero) {
    const std::vector<Rgb> palette{{0, 0, 0},   {255, 0, 0},     {0, 255, 0},
                                   {0, 0, 255}, {255, 255, 255}, {8, 4, 8}};
    const std::vector<std::uint8_t> indexes{0, 1, 2, 3, 4, 5};
    auto picture = platform::decodeBitmap(makeBmp8(3, 2, palette, indexes), 0, 0);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width(), 3);
    ASSERT_EQ(picture->height(), 2);
    EXPECT_EQ(picture->bitsPerPixel(), 16);
    // Each expected value keeps the top 5, 6 and 5 bits of red, green and blue. For example {8, 4,
    // 8} gives red 8>>3 = 1 at bit 11 (0x0800), green 4>>2 = 1 at bit 5 (0x0020) and blue 8>>3 = 1
    // (0x0001), which makes 0x0821.
    const std::uint16_t expected[] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0821};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readPixel(*picture, i % 3, i / 3), expected[i]) << i;
}

TEST(DecodeBitmap, KeepsTopRowFirstPixelForPixel) {
    // The width 13 is not a multiple of four, the size BMP rows are padded to, so the decoder must
    // step over each row's padding to keep the columns lined up.
    const auto indexes = rampIndexes(13, 7);
    auto picture = platform::decodeBitmap(makeBmp8(13, 7, codePalette(), indexes), 0, 0);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(readPixel(*picture, x, y), paletteCode(indexes[y * 13 + x]));
    }
}

TEST(DecodeBitmap, ScalesToARequestedSize) {
    // Sizes of 0, 0 keep the file's own size, as the other tests show. Here the 2 × 1 picture is
    // scaled to 4 × 3, so the left half comes from index 1 and the right half from index 2, on
    // every row.
    auto picture = platform::decodeBitmap(makeBmp8(2, 1, codePalette(), {1, 2}), 4, 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 3);
    EXPECT_EQ(readPixel(*picture, 0, 2), paletteCode(1));
    EXPECT_EQ(readPixel(*picture, 3, 0), paletteCode(2));
}

TEST(DecodeBitmap, RefusesBytesThatAreNotASaneBitmap) {
    const auto good = makeBmp8(4, 4, codePalette(), rampIndexes(4, 4));
    // Copies the valid file and overwrites the BMP header's 32-bit width at byte 18 and height at
    // byte 22, so each case breaks exactly one thing.
    auto withSize = [&](std::int32_t width, std::int32_t height) {
        auto bytes = good;
        std::memcpy(bytes.data() + 18, &width, 4);
        std::memcpy(bytes.data() + 22, &height, 4);
        return bytes;
    };
    auto notBm = good;
    notBm[0] = 'X';
    // In order, the cases are: no bytes, a bare signature, a wrong signature, a header cut off at
    // 30 bytes, and pixel data 8 bytes short. Then come a width far too large, a height too
    // negative, a zero width, a height of 8 with only 4 rows stored, and an 8192 × 8192 claim
    // backed by a 4 × 4 file.
    const std::vector<std::vector<std::uint8_t>> bad{
        {},
        {'B', 'M'},
        notBm,
        std::vector<std::uint8_t>(good.begin(), good.begin() + 30),
        std::vector<std::uint8_t>(good.begin(), good.end() - 8),
        withSize(100000, 4),
        withSize(4, -100000),
        withSize(0, 4),
        withSize(4, 8),       // rows the file does not hold
        withSize(8192, 8192), // more pixels than we take, from a few bytes
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(platform::decodeBitmap(bad[i], 0, 0), nullptr) << "case " << i;
    }
    // A negative requested size is refused even though the bytes are good.
    EXPECT_EQ(platform::decodeBitmap(good, -1, 0), nullptr);
    // A negative height is accepted: BMP uses it to mark rows stored top row first, so only its
    // magnitude is bounded.
    EXPECT_NE(platform::decodeBitmap(withSize(4, -4), 0, 0), nullptr);
}

TEST(DecodeBitmap, RefusesRunLengthPicturesOverThePixelBound) {
    auto bytes = makeBmp8(4, 4, codePalette(), rampIndexes(4, 4));
    // Each side is set to maxBitmapSide, which the next test shows is allowed on its own. Byte 30
    // is set to 1, the BMP code for 8-bit run-length data. The refusal must therefore come from
    // the side × side pixel count, not from either side.
    const std::int32_t side = platform::maxBitmapSide, runLength8 = 1;
    std::memcpy(bytes.data() + 18, &side, 4);
    std::memcpy(bytes.data() + 22, &side, 4);
    std::memcpy(bytes.data() + 30, &runLength8, 4);
    EXPECT_EQ(platform::decodeBitmap(bytes, 0, 0), nullptr);
}

TEST(DecodeBitmap, AcceptsSidesUpToTheBoundOnly) {
    const std::int32_t side = platform::maxBitmapSide;
    // A side of exactly maxBitmapSide with the other side 1 passes. One more, in either direction,
    // is refused.
    EXPECT_NE(platform::decodeBitmap(makeBmp8(side, 1, codePalette(), rampIndexes(side, 1)), 0, 0), nullptr);
    EXPECT_EQ(platform::decodeBitmap(makeBmp8(side + 1, 1, codePalette(), rampIndexes(side + 1, 1)), 0, 0),
              nullptr);
    EXPECT_EQ(platform::decodeBitmap(makeBmp8(1, side + 1, codePalette(), rampIndexes(1, side + 1)), 0, 0),
              nullptr);
}

TEST(LoadBitmap, FindsResourcesByNumberOnly) {
    TestResources resources;
    // The same bytes are registered under two kinds. Only the Bitmap kind is looked up, so 102 as
    // an Icon is not found, just like the unregistered 103.
    resources.add(platform::ResourceKind::Bitmap, 101, makeBmp8(2, 2, codePalette(), {1, 2, 3, 4}));
    resources.add(platform::ResourceKind::Icon, 102, makeBmp8(2, 2, codePalette(), {1, 2, 3, 4}));
    auto found = platform::loadBitmapResource(101, 0, 0);
    ASSERT_NE(found, nullptr);
    // (1, 1) is the last pixel of the 2 × 2 picture, index 4 in top-row-first order.
    EXPECT_EQ(readPixel(*found, 1, 1), paletteCode(4));
    EXPECT_EQ(platform::loadBitmapResource(102, 0, 0), nullptr);
    EXPECT_EQ(platform::loadBitmapResource(103, 0, 0), nullptr);
}

TEST(LoadBitmap, ReadsFilesByPath) {
    const std::string path = testing::TempDir() + "load_bitmap_test.bmp";
    const auto bytes = makeBmp8(3, 1, codePalette(), {7, 0, 9});
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // loadBitmapFile reads them.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto picture = platform::loadBitmapFile(path, 0, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(readPixel(*picture, 0, 0), paletteCode(7));
    // Index 0 is expected to decode to 0, as black does.
    EXPECT_EQ(readPixel(*picture, 1, 0), 0);
    std::remove(path.c_str());
    // Once the file is removed, loading it gives nullptr rather than a picture.
    EXPECT_EQ(platform::loadBitmapFile(path, 0, 0), nullptr);
}
