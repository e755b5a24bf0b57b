// Glyph tables, scroll text, wave and per-frame drawing of the sine scroller.
#include "effects/scroller.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "display/screen.h"
#include "effects/wave_table.h"
#include "platform/exact_math.h"
#include "platform/resources.h"

namespace {

constexpr int scrollTextResource = 1;
// The wave's pi is this single-precision value; the figures of the wave depend on it.
constexpr float wavePi = 3.1415925f;

// Truncates toward zero; values beyond the 32-bit range saturate and NaN gives 0.
std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

} // namespace

int Scroller::create(platform::GraphicsDevice* directDraw, int fontBitmap, std::int32_t glyphWidth,
                     std::int32_t glyphHeight, std::int32_t glyphsPerRow, std::int32_t glyphRows) {
    font.createFromBitmap(directDraw, BitmapName{fontBitmap, {}}, CapsVideoMemory);

    glyphX.clear();
    glyphY.clear();
    const bool sizesFit = glyphWidth >= 1 && glyphWidth <= maxGlyphSize && glyphHeight >= 1 &&
                          glyphHeight <= maxGlyphSize && glyphsPerRow >= 0 && glyphsPerRow <= maxGlyphGrid &&
                          glyphRows >= 0 && glyphRows <= maxGlyphGrid;
    this->glyphWidth = sizesFit ? glyphWidth : 0;
    this->glyphHeight = sizesFit ? glyphHeight : 0;
    if (sizesFit) {
        // Cells sit one pixel apart, behind a grid line at the left and top of each.
        for (std::int32_t r = 0; r < glyphRows; ++r) {
            for (std::int32_t c = 0; c < glyphsPerRow; ++c) {
                glyphX.push_back(1 + c * (glyphWidth + 1));
                glyphY.push_back(1 + r * (glyphHeight + 1));
            }
        }
    }

    scrollX = static_cast<float>(screenWidth);
    return 1;
}

int Scroller::loadText() {
    std::memset(text, 0, sizeof text);
    if (const auto loaded = platform::loadStringResource(scrollTextResource)) {
        const std::size_t length = std::min(loaded->size(), sizeof text - 1);
        std::memcpy(text, loaded->data(), length);
    }
    textLength = static_cast<std::int32_t>(std::strlen(text));
    textWidth = glyphWidth * textLength - 1;
    return 1;
}

int Scroller::setWave(float frequency, std::int32_t baseline, float amplitude, std::int32_t speed) {
    waveFrequency = frequency;
    waveBaseline = baseline;
    waveAmplitude = amplitude;
    scrollSpeed = speed;
    return 1;
}

int Scroller::draw(Surface& destination) {
    if (!(static_cast<float>(textWidth) + scrollX > 0.0f)) {
        finished = 1;
        return 1;
    }

    const auto glyphCount = static_cast<std::int32_t>(glyphX.size());
    for (std::int32_t i = 0; i < textLength; ++i) {
        const float cellX = static_cast<float>(glyphWidth * i) + scrollX;
        const std::int32_t px = truncateToInt32(static_cast<double>(cellX) - 2.0);
        if (!isOnScreen(px)) continue;
        // Bytes 128 to 255 read as negative codes: like codes below 32 they have no glyph.
        const std::int32_t g = static_cast<std::int32_t>(static_cast<signed char>(text[i])) - 32;
        if (g < 0 || g >= glyphCount) continue;
        font.blit(destination, px, waveHeight(px), glyphWidth - 1, glyphHeight - 1, glyphX[g], glyphY[g]);
    }

    scrollX = scrollX - static_cast<float>(scrollSpeed);
    return 1;
}

void Scroller::restart() {
    finished = 0;
    scrollX = static_cast<float>(screenWidth);
}

bool Scroller::isOnScreen(std::int32_t px) const {
    return px >= -glyphWidth && px < screenWidth;
}

std::int32_t Scroller::waveHeight(std::int32_t px) const {
    const double angle = static_cast<double>(px) / screenWidth * static_cast<double>(wavePi) * 2.0 *
                         static_cast<double>(waveFrequency);
    // The shipped wave's sines come from the committed table, the same on every platform; any other wave
    // from our own correctly rounded sine.
    const std::int64_t column = std::int64_t{px} - waveFirstColumn;
    const bool shippedWave = waveFrequency == 2.0f && column >= 0 && column < waveColumnCount;
    const double sine = shippedWave ? waveSines[static_cast<std::size_t>(column)] : platform::exactSin(angle);
    return truncateToInt32(waveBaseline + static_cast<double>(waveAmplitude) * sine);
}
