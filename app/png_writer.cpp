// PNG writing through libpng's simplified interface, with its fast compression.
#include "app/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <string>

void widen565(std::uint16_t pixel, std::uint8_t* rgb) {
    const unsigned red = pixel >> 11;
    const unsigned green = (pixel >> 5) & 63u;
    const unsigned blue = pixel & 31u;
    rgb[0] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    rgb[1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    rgb[2] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
}

bool writePng565(const std::string& path, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch, std::vector<std::uint8_t>& rgbScratch, std::string& error) {
    if (pixels == nullptr || width < 1 || height < 1 || pitch < 2 * width) {
        error = "no picture to write to " + path;
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    rgbScratch.resize(rowBytes * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(pitch) * y;
        std::uint8_t* out = rgbScratch.data() + rowBytes * static_cast<std::size_t>(y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint16_t pixel = 0;
            std::memcpy(&pixel, row + 2 * x, sizeof pixel);
            widen565(pixel, out + 3 * x);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    errno = 0;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgbScratch.data(), static_cast<png_int_32>(rowBytes),
                                nullptr) == 0) {
        // The system's reason (a full disk, a size limit) says more than libpng's; libpng removed the file.
        const int cause = errno;
        error = "cannot write " + path + " (" + image.message +
                (cause != 0 ? std::string(": ") + std::strerror(cause) : "") + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}
