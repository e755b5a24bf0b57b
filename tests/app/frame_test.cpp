// Frame composition: the layer order of whole frames, the strip motion and the scroller-and-strips sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/content.h"
#include "app/frame.h"
#include "app/intro_settings.h"
#include "app/startup_failure.h"
#include "tests/support/headless.h"

namespace {

// Colours painted over the strips and the font sheet so that every pixel they put on screen shows which
// layer it came from. None of them has two equal bytes, so no polygon colour can match one.
constexpr std::array<std::uint16_t, 4> stripMarkers{0x0821, 0x0843, 0x0865, 0x0887};
constexpr std::uint16_t fontMarker = 0x08A9;
// All five share their high byte, which lets a frame scan pass over most pixels at a glance.
constexpr unsigned markerHighByte = 0x08;
constexpr std::array<std::int32_t, 4> stripPhaseStates{Strip1Phase, Strip2Phase, Strip3Phase, Strip4Phase};
OffscreenSurface* const stripSurfaces[] = {&strip1Surface, &strip2Surface, &strip3Surface, &strip4Surface};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0; // right and bottom are outside
    std::int32_t bottom = 0;
};

Rect clippedToScreen(Rect r) {
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, 640), std::min(r.bottom, 480)};
}

// Where a marker colour shows: its bounding box and how many pixels have it.
struct MarkerArea {
    std::int64_t count = 0;
    Rect box{640, 480, -1, -1};
    bool solid() const { return count == std::int64_t{box.right - box.left} * (box.bottom - box.top); }
};

// The areas of the four strip markers (0 to 3) and the font marker (4), in one pass over the frame.
std::array<MarkerArea, 5> findMarkers(const Picture& frame) {
    std::array<MarkerArea, 5> areas;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const std::uint16_t pixel = frame.at(x, y);
            if (pixel >> 8 != markerHighByte) continue;
            std::size_t k = 0;
            while (k < 4 && stripMarkers[k] != pixel)
                ++k;
            if (k == 4 && pixel != fontMarker) continue;
            MarkerArea& area = areas[k];
            ++area.count;
            area.box = {std::min(area.box.left, x), std::min(area.box.top, y),
                        std::max(area.box.right, x + 1), std::max(area.box.bottom, y + 1)};
        }
    }
    return areas;
}

MarkerArea findMarker(const Picture& frame, std::uint16_t marker) {
    const std::array<MarkerArea, 5> areas = findMarkers(frame);
    for (std::size_t k = 0; k < 4; ++k) {
        if (stripMarkers[k] == marker) return areas[k];
    }
    return areas[4];
}

void paintMarkers() {
    for (std::size_t i = 0; i < stripMarkers.size(); ++i)
        stripSurfaces[i]->fill(stripMarkers[i]);
    scroller.font.fill(fontMarker);
}

// What the next frame puts on top, from the state before it: the strip, or the scroller's glyph cells.
std::vector<Rect> topLayerBeforeFrame() {
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < stripPhaseStates.size(); ++i) {
        if (introState != stripPhaseStates[i]) continue;
        const auto x = static_cast<std::int32_t>(stripX);
        rects.push_back({x, stripTop, x + stripSurfaces[i]->width, stripTop + stripHeight});
    }
    if (introState == ScrollerPhase && static_cast<float>(scroller.textWidth) + scroller.scrollX > 0.0f) {
        for (std::int32_t i = 0; i < scroller.textLength; ++i) {
            const float cellX = static_cast<float>(scroller.glyphWidth * i) + scroller.scrollX;
            const auto px = static_cast<std::int32_t>(static_cast<double>(cellX) - 2.0);
            if (!scroller.isOnScreen(px)) continue;
            const std::int32_t y = scroller.waveHeight(px);
            rects.push_back({px, y, px + scroller.glyphWidth - 1, y + scroller.glyphHeight - 1});
        }
    }
    return rects;
}

std::uint16_t topMarker() {
    for (std::size_t i = 0; i < stripPhaseStates.size(); ++i) {
        if (introState == stripPhaseStates[i]) return stripMarkers[i];
    }
    return fontMarker;
}

// The stars where they are after the frame, on black; later stars cover earlier ones.
Picture starsAlone() {
    Picture frame;
    frame.width = 640;
    frame.height = 480;
    frame.pixels.assign(640 * 480, 0);
    for (const Star& star : starfield.stars) {
        if (star.layer >= starLayerCount - 1) continue;
        frame.pixels[static_cast<std::size_t>((starBandTop + star.y) * 640 + star.x)] =
            starColours[star.layer];
    }
    return frame;
}

// The frame as the layers stack up: black, the stars, the background keyed on black, the cubes keyed on
// black, then the strip or the glyphs. Built from the surfaces as they are after the frame.
Picture expectedFrame(const std::vector<Rect>& top, std::uint16_t marker) {
    const Picture background = readPicture(*backgroundSurface.surface);
    const Picture cubes = readPicture(*objectSurface.surface);
    Picture frame = starsAlone();
    auto put = [&](std::int32_t x, std::int32_t y, std::uint16_t value) {
        frame.pixels[y * 640 + x] = value;
    };
    for (std::int32_t y = 0; y < 480; ++y) {
        for (std::int32_t x = 0; x < 640; ++x) {
            if (background.at(x, y) != 0) put(x, y, background.at(x, y));
        }
    }
    for (std::int32_t y = 0; y < objectSurfaceHeight; ++y) {
        for (std::int32_t x = 0; x < objectSurfaceWidth; ++x) {
            if (cubes.at(x, y) != 0) put(objectSurfaceLeft + x, objectSurfaceTop + y, cubes.at(x, y));
        }
    }
    for (const Rect& r : top) {
        const Rect c = clippedToScreen(r);
        for (std::int32_t y = c.top; y < c.bottom; ++y) {
            for (std::int32_t x = c.left; x < c.right; ++x)
                put(x, y, marker);
        }
    }
    return frame;
}

// Composes one frame and checks every pixel of it against the stacked layers.
void composeAndCheckLayers() {
    const std::vector<Rect> top = topLayerBeforeFrame();
    const std::uint16_t marker = topMarker();
    composeFrame();
    const Picture shown = shownFrame();
    const Picture expected = expectedFrame(top, marker);
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < 480; ++y) {
        for (std::int32_t x = 0; x < 640; ++x) {
            if (shown.at(x, y) == expected.at(x, y)) continue;
            if (wrong++ == 0) {
                ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << "): " << shown.at(x, y)
                              << ", expected " << expected.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

class Frame : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(intro.started) << startupFailure();
        // The markers must be colours the picture itself never uses.
        const Picture background = readPicture(*backgroundSurface.surface);
        for (std::uint16_t marker :
             {stripMarkers[0], stripMarkers[1], stripMarkers[2], stripMarkers[3], fontMarker}) {
            ASSERT_EQ(std::count(background.pixels.begin(), background.pixels.end(), marker), 0) << marker;
        }
        paintMarkers();
    }
    HeadlessIntro intro;
};

} // namespace

TEST_F(Frame, ScrollerThenFourStripsOf161_199_199_222FramesThenTheScrollerFromTheRightEdge) {
    struct Run {
        std::int32_t state;
        std::int32_t frames;
        float slowest;
    };
    std::vector<Run> runs;
    std::int32_t previousLeft = 0;
    // One whole cycle and the first frame of the next.
    while (runs.size() < 6) {
        const std::int32_t state = introState;
        if (runs.empty() || runs.back().state != state) runs.push_back({state, 0, stripEntrySpeed});
        Run& run = runs.back();
        const std::int32_t frameInPhase = run.frames++;
        const float scrollXBefore = scroller.scrollX;
        composeFrame();
        const std::array<MarkerArea, 5> areas = findMarkers(shownFrame());
        SCOPED_TRACE(testing::Message()
                     << "state " << state << ", frame " << frameInPhase + 1 << " of the phase");
        if (state == ScrollerPhase) {
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(areas[k].count, 0);
            if (runs.size() == 6) {
                // Back from the strips: only the first character, at 638, with its two leftmost columns.
                const MarkerArea& text = areas[4];
                EXPECT_TRUE(text.solid());
                EXPECT_EQ(text.box.left, 638);
                EXPECT_EQ(text.box.right, 640);
                EXPECT_EQ(text.box.top, scroller.waveHeight(638));
                EXPECT_EQ(text.box.bottom, scroller.waveHeight(638) + 17);
            }
            continue;
        }
        // In the strip phases the scroller neither draws nor moves.
        EXPECT_EQ(areas[4].count, 0);
        EXPECT_EQ(scroller.scrollX, scrollXBefore);
        EXPECT_EQ(scroller.scrollX, 640.0f);
        run.slowest = std::min(run.slowest, stripSpeed);
        const auto index = static_cast<std::size_t>(
            std::find(stripPhaseStates.begin(), stripPhaseStates.end(), state) - stripPhaseStates.begin());
        ASSERT_LT(index, stripMarkers.size());
        for (std::size_t other = 0; other < stripMarkers.size(); ++other) {
            if (other != index) {
                EXPECT_EQ(areas[other].count, 0);
            }
        }
        const MarkerArea& strip = areas[index];
        if (frameInPhase == 0) {
            EXPECT_EQ(strip.count, 0) << "the first frame draws the strip at 640, off the screen";
            continue;
        }
        if (strip.count == 0) continue; // the last frames, wholly off the left edge
        EXPECT_TRUE(strip.solid());
        EXPECT_EQ(strip.box.top, stripTop);
        EXPECT_EQ(strip.box.bottom, stripTop + stripHeight);
        if (strip.box.left > 0 && strip.box.right < 640) {
            EXPECT_EQ(strip.box.right - strip.box.left, stripSurfaces[index]->width);
        }
        // Past the left edge only the right end still shows where the strip is.
        const std::int32_t left =
            strip.box.left > 0 ? strip.box.left : strip.box.right - stripSurfaces[index]->width;
        if (frameInPhase == 1) {
            EXPECT_EQ(strip.box.left, 634);
            EXPECT_EQ(strip.box.right, 640);
        } else {
            EXPECT_LT(left, previousLeft) << "a strip never stops or turns back";
        }
        previousLeft = left;
    }
    ASSERT_EQ(runs.size(), 6u);
    const std::int32_t expectedStates[] = {ScrollerPhase, Strip1Phase, Strip2Phase,
                                           Strip3Phase,   Strip4Phase, ScrollerPhase};
    const std::int32_t expectedFrames[] = {472, 161, 199, 199, 222};
    const float slowest[] = {3.195f, 2.502f, 2.502f, 2.073f};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].state, expectedStates[i]) << i;
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(runs[i].frames, expectedFrames[i]) << i;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(runs[i + 1].slowest, slowest[i], 0.001f) << i;
    EXPECT_EQ(scroller.isFinished(), 0);
}

TEST_F(Frame, StarsUnderTheBackgroundThenCubesThenTheScrollerOrStripOnTop) {
    // Every 7th frame of one cycle: scroller frames with glyphs over the cubes, strips crossing them.
    for (std::int32_t frame = 1; frame <= 1253; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", state " << introState);
        if (frame % 7 == 1) {
            composeAndCheckLayers();
            if (HasFailure()) return;
        } else {
            composeFrame();
        }
    }
}

TEST_F(Frame, StripPositionsTruncateTowardsZero) {
    struct Case {
        float x;
        std::int32_t left;
        std::int32_t right;
    };
    const Case cases[] = {{-0.5f, 0, 134}, {-1.5f, 0, 133}, {639.9f, 639, 640}, {10.99f, 10, 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stripX " << c.x);
        introState = Strip1Phase;
        stripX = c.x;
        stripSpeed = stripEntrySpeed;
        composeFrame();
        const MarkerArea strip = findMarker(shownFrame(), stripMarkers[0]);
        EXPECT_TRUE(strip.solid());
        EXPECT_EQ(strip.box.left, c.left);
        EXPECT_EQ(strip.box.right, c.right);
    }
}

TEST_F(Frame, AnUnknownStateShowsTheStarBandAlone) {
    introState = 5;
    composeFrame();
    const Picture shown = shownFrame();
    const Picture stars = starsAlone();
    EXPECT_TRUE(shown.pixels == stars.pixels);
    EXPECT_GT(std::count_if(stars.pixels.begin(), stars.pixels.end(), [](std::uint16_t p) { return p != 0; }),
              100);
    EXPECT_EQ(introState, 5);
}
