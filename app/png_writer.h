// Frames as PNG files: 5-6-5 pixels widened to 8-bit RGB, compressed for speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The buffers one frame goes through, kept between calls so that writing frame after frame allocates nothing.
struct PngScratch {
    std::vector<std::uint8_t> rows;       // the widened picture, each row behind its filter byte
    std::vector<std::uint8_t> compressed; // the rows deflated
    std::vector<std::uint8_t> file;       // the whole file
};

// Writes width x height 5-6-5 pixels, rows pitch bytes apart, as an RGB PNG at path.
// False with the reason in error.
bool writePng565(const std::string& path, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch, PngScratch& scratch, std::string& error);

// One 5-6-5 pixel as 8-bit red, green and blue: the top bits repeated into the low ones, so 0 stays 0
// and full scale becomes 255.
void widen565(std::uint16_t pixel, std::uint8_t* rgb);
