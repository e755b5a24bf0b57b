// Frames as PNG files: 5-6-5 pixels widened to 8-bit RGB, compressed for speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height 5-6-5 pixels, rows pitch bytes apart, as an RGB PNG at path. rgbScratch holds
// the widened picture and is kept between calls, so writing frame after frame allocates nothing.
// False with the reason in error.
bool writePng565(const std::string& path, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch, std::vector<std::uint8_t>& rgbScratch, std::string& error);

// One 5-6-5 pixel as 8-bit red, green and blue: the top bits repeated into the low ones, so 0 stays 0
// and full scale becomes 255.
void widen565(std::uint16_t pixel, std::uint8_t* rgb);
