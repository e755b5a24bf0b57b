// The sine scroller: one line of text from a bitmap font riding a standing sine wave, right to left.
#pragma once

#include <cstdint>
#include <vector>

#include "display/offscreen_surface.h"

class Scroller {
  public:
    // Text capacity in bytes, the terminating zero included.
    static constexpr std::int32_t textCapacity = 512;
    // Largest glyph cell and glyph grid side that create accepts.
    static constexpr std::int32_t maxGlyphSize = 256;
    static constexpr std::int32_t maxGlyphGrid = 256;

    Scroller() = default;
    virtual ~Scroller() = default;
    Scroller(const Scroller&) = delete;
    Scroller& operator=(const Scroller&) = delete;

    OffscreenSurface font;
    float scrollX = 0.0f;
    char text[textCapacity] = {};
    std::int32_t textLength = 0;
    std::int32_t textWidth = 0;
    std::int32_t glyphWidth = 0;
    std::int32_t glyphHeight = 0;
    std::vector<std::int32_t> glyphX; // sheet position of the glyph for character code - 32
    std::vector<std::int32_t> glyphY;
    float waveFrequency = 2.0f;
    std::int32_t waveBaseline = 240;
    float waveAmplitude = 44.0f;
    std::int32_t scrollSpeed = 0;
    std::int32_t finished = 0;

    // Loads the font sheet, builds the glyph tables for a grid of glyphsPerRow x glyphRows cells of
    // glyphWidth x glyphHeight and puts the text at the right edge. Sizes of 1 to maxGlyphSize and
    // grids of 0 to maxGlyphGrid per side are taken; anything else leaves the scroller with no glyphs.
    // Returns 1.
    int create(platform::GraphicsDevice* directDraw, int fontBitmap, std::int32_t glyphWidth,
               std::int32_t glyphHeight, std::int32_t glyphsPerRow, std::int32_t glyphRows);
    // Takes the scroll text from string resource 1 (at most 511 bytes); none leaves it empty. Returns 1.
    int loadText();
    // Returns 1.
    int setWave(float frequency, std::int32_t baseline, float amplitude, std::int32_t speed);
    // Draws one frame of the text onto destination and scrolls on, or finishes once it has left. Returns 1.
    int draw(Surface& destination);
    int isFinished() const { return finished; }
    void restart();

    // Whether a character whose cell starts at px is drawn at all.
    bool isOnScreen(std::int32_t px) const;
    // Top row of a character whose cell starts at px.
    std::int32_t waveHeight(std::int32_t px) const;
};
