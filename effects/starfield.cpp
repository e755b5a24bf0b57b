// Star placement, motion and plotting for the star band.
#include "effects/starfield.h"

#include <cstddef>
#include <cstring>

#include "effects/star_random.h"

int Starfield::create(platform::GraphicsDevice* directDraw, std::int32_t starCount, std::int32_t width,
                      std::int32_t height) {
    const bool placeable = starCount > 0 && width > 0 && height > 0;
    this->starCount = placeable ? starCount : 0;
    this->width = width;
    this->height = height;

    band.create(directDraw, width, height, CapsVideoMemory);
    // A new surface may hold anything; the first frame must show only stars.
    band.fill(0);

    stars.assign(static_cast<std::size_t>(this->starCount), Star{});
    StarRandom random;
    for (Star& star : stars) {
        star.x = random.next() % width;
        star.y = random.next() % height;
        star.layer = random.next() % starLayerCount;
    }
    return 1;
}

int Starfield::draw(Surface& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t sourceX, std::int32_t sourceY) {
    for (Star& star : stars) {
        star.x += starSpeeds[star.layer];
        if (star.x >= this->width) star.x = 0;
    }

    // A band that cannot be locked still gets copied and cleared: this frame just shows no stars.
    if (std::uint8_t* pixels = band.lock()) {
        const std::int32_t pitch = band.pitch;
        for (const Star& star : stars) {
            if (star.layer >= starLayerCount - 1) continue; // the last layer stays dark
            plotPixel(pixels, pitch, star.x, star.y, starColours[star.layer]);
        }
        band.unlock();
    }

    band.blit(destination, x, y, width, height, sourceX, sourceY);
    band.fill(0);
    return 1;
}

int Starfield::plotPixel(std::uint8_t* pixels, std::int32_t pitch, std::int32_t x, std::int32_t y,
                         std::uint16_t colour) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(pitch) * y + std::ptrdiff_t{2} * x;
    // The pitch need not keep rows 2-byte aligned, so the store goes through memcpy.
    std::memcpy(pixels + offset, &colour, sizeof colour);
    return 1;
}
