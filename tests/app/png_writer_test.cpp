// PNG frames: 5-6-5 widened to full-range 8-bit RGB, rows read at the pitch given, and read back intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/png_writer.h"
#include "tests/app/png_reader.h"

// The expected values follow from shifting each channel to the top of its byte and repeating its
// highest bits below: for 0x8410 the red 5 bits are 16, giving 16 << 3 | 16 >> 2 = 132, and the
// green 6 bits are 32, giving 32 << 2 | 32 >> 4 = 130.
TEST(Widen565, TopBitsRepeatIntoTheLowOnes) {
    struct Case {
        std::uint16_t pixel;
        std::uint8_t red, green, blue;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0},   {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0}, {0x07E0, 0, 255, 0},
        {0x001F, 0, 0, 255}, {0x8410, 132, 130, 132}, {0x0821, 8, 4, 8},   {0xD6BA, 214, 215, 214},
    };
    for (const Case& c : cases) {
        // Seeded with non-zero bytes so that a channel widen565 leaves unwritten fails even for
        // black.
        std::uint8_t rgb[3] = {1, 2, 3};
        widen565(c.pixel, rgb);
        EXPECT_EQ(rgb[0], c.red) << std::hex << c.pixel;
        EXPECT_EQ(rgb[1], c.green) << std::hex << c.pixel;
        EXPECT_EQ(rgb[2], c.blue) << std::hex << c.pixel;
    }
}

TEST(WritePng565, RowsAtTheirPitchComeBackPixelForPixel) {
    // The process id keeps two test runs at the same time from writing the same temporary file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("intro-png-" + std::to_string(getpid()) + ".png");
    // 3 x 2 pixels in rows of 8 bytes: the last pixel slot of each row is padding and must not show.
    const std::uint16_t rows[2][4] = {{0xF800, 0x07E0, 0x001F, 0x1234}, {0xFFFF, 0x0000, 0x8410, 0x4321}};
    PngScratch scratch;
    std::string error;
    // A pitch of 8 bytes with only 3 pixels of 2 bytes a row means the slots holding 0x1234 and
    // 0x4321 must be skipped.
    ASSERT_TRUE(
        writePng565(path.string(), reinterpret_cast<const std::uint8_t*>(rows), 3, 2, 8, scratch, error))
        << error;
    RgbPicture picture;
    ASSERT_TRUE(readPng(path.string(), picture));
    std::filesystem::remove(path);
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            std::uint8_t expected[3];
            // The expected colour comes from widen565 itself, so this checks the row walk and the
            // PNG round trip and leaves the widening to the test above.
            widen565(rows[y][x], expected);
            EXPECT_EQ(std::memcmp(picture.at(x, y), expected, 3), 0) << x << ", " << y;
        }
    }
}

TEST(WritePng565, AnUnwritablePathOrNoPictureFailsWithTheReason) {
    const std::uint16_t pixel = 0xFFFF;
    PngScratch scratch;
    std::string error;
    // The failure message must name the path that could not be written.
    EXPECT_FALSE(writePng565("/nonexistent-folder/x.png", reinterpret_cast<const std::uint8_t*>(&pixel), 1, 1,
                             2, scratch, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(writePng565("/tmp/never.png", nullptr, 1, 1, 2, scratch, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Two pixels need 4 bytes a row, more than the pitch of 2 given.
    EXPECT_FALSE(
        writePng565("/tmp/never.png", reinterpret_cast<const std::uint8_t*>(&pixel), 2, 1, 2, scratch, error))
        << "a pitch shorter than a row";
}
