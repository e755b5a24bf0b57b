// Tests of the star generator, the star placement, motion and plotting, and the band's copy.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "effects/star_random.h"
#include "effects/starfield.h"
#include "tests/support/headless.h"

namespace {

// Screen row that drawFrame puts the band's top row on, so a star at band row y is read back at
// bandTop + y.
constexpr std::int32_t bandTop = 370;

// A fresh generator must give exactly this opening, because the star places expected below depend
// on it.
TEST(StarRandom, StartsWithTheKnownSequence) {
    StarRandom random;
    for (std::int32_t expected : {41, 18467, 6334, 26500, 19169, 15724}) {
        EXPECT_EQ(random.next(), expected);
    }
}

class StarfieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(createScreen(screen));
        device = screen.directDraw;
    }

    // A band of the intro's size holding exactly the given stars.
    void createWithStars(std::vector<Star> stars) {
        // The band is created with no stars, then the list and starCount are replaced together so
        // the count matches the vector the test supplies.
        ASSERT_EQ(starfield.create(device, 0, 640, 90), 1);
        starfield.stars = std::move(stars);
        starfield.starCount = static_cast<std::int32_t>(starfield.stars.size());
    }

    // Copies the whole 640 x 90 band from its corner to (0, bandTop). The arguments are
    // destination x and y, width and height, then the source corner in the band, as
    // CopiesTheRectangleItIsGiven shows.
    int drawFrame() { return starfield.draw(screen, 0, bandTop, 640, 90, 0, 0); }

    DisplaySurface screen;
    platform::GraphicsDevice* device = nullptr;
    Starfield starfield;
};

TEST_F(StarfieldTest, PlacesTheFirstStarsFromTheGenerator) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    ASSERT_EQ(starfield.starCount, 200);
    ASSERT_EQ(starfield.stars.size(), 200u);
    // Star 3 is at (144, 35) on layer 0. Later tests follow it as it moves 4 pixels a frame, to
    // 148 and then 152.
    const std::array<Star, 5> expected{{{41, 17, 4}, {260, 89, 4}, {598, 18, 2}, {144, 35, 0}, {241, 87, 1}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(starfield.stars[i].x, expected[i].x);
        EXPECT_EQ(starfield.stars[i].y, expected[i].y);
        EXPECT_EQ(starfield.stars[i].layer, expected[i].layer);
    }
}

TEST_F(StarfieldTest, SplitsTheStarsOverTheLayers) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    std::array<int, starLayerCount> perLayer{};
    for (const Star& star : starfield.stars) {
        ASSERT_GE(star.layer, 0);
        ASSERT_LT(star.layer, starLayerCount);
        EXPECT_GE(star.x, 0);
        EXPECT_LT(star.x, 640);
        EXPECT_GE(star.y, 0);
        EXPECT_LT(star.y, 90);
        ++perLayer[static_cast<std::size_t>(star.layer)];
    }
    EXPECT_EQ(perLayer, (std::array<int, starLayerCount>{41, 44, 43, 39, 33}));
}

TEST_F(StarfieldTest, EveryCreateShowsTheSamePattern) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    Starfield second;
    ASSERT_EQ(second.create(device, 200, 640, 90), 1);
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(second.stars[i].x, starfield.stars[i].x);
        EXPECT_EQ(second.stars[i].y, starfield.stars[i].y);
        EXPECT_EQ(second.stars[i].layer, starfield.stars[i].layer);
    }
}

TEST_F(StarfieldTest, SizesWithoutRoomGiveNoStars) {
    // Zero width, zero height or a negative count each give an empty field, and create still
    // returns 1.
    for (auto [count, width, height] :
         {std::array{200, 0, 90}, std::array{200, 640, 0}, std::array{-5, 640, 90}}) {
        Starfield empty;
        EXPECT_EQ(empty.create(device, count, width, height), 1);
        EXPECT_EQ(empty.starCount, 0);
        EXPECT_TRUE(empty.stars.empty());
    }
}

struct Motion {
    std::int32_t layer;
    std::int32_t x;
    std::int32_t nextX;
};

TEST_F(StarfieldTest, MovesEachLayerAtItsSpeedAndWrapsAtTheRightEdge) {
    // Each frame, layer 0 moves 4, layer 1 moves 3, layer 2 moves 2, layer 3 moves 1 and layer 4
    // stays. A star that reaches 640 or more restarts at 0 rather than keeping the remainder: 637
    // + 4 = 641 gives 0, not 1, while 635 + 4 = 639 stays.
    const Motion cases[] = {
        {0, 637, 0}, {3, 639, 0},   {0, 635, 639}, {0, 0, 4},     {1, 10, 13},   {1, 636, 639},
        {1, 637, 0}, {2, 637, 639}, {2, 638, 0},   {3, 638, 639}, {4, 639, 639}, {4, 0, 0},
    };
    for (const Motion& motion : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << motion.layer << " at " << motion.x);
        createWithStars({{motion.x, 40, motion.layer}});
        EXPECT_EQ(drawFrame(), 1);
        EXPECT_EQ(starfield.stars[0].x, motion.nextX);
        EXPECT_EQ(starfield.stars[0].y, 40);
        EXPECT_EQ(starfield.stars[0].layer, motion.layer);
    }
}

TEST_F(StarfieldTest, ShowsStarThreeWhiteAtItsNewPlaceEachFrame) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    for (std::int32_t expectedX : {148, 152}) {
        SCOPED_TRACE(expectedX);
        // The screen is cleared before each frame, so the dark pixel at 148 after the loop shows
        // the second frame plots only the new place.
        screen.fill(0);
        drawFrame();
        EXPECT_EQ(starfield.stars[3].x, expectedX);
        EXPECT_EQ(readPixel(screen, expectedX, bandTop + 35), 0xFFFF);
    }
    EXPECT_EQ(readPixel(screen, 148, bandTop + 35), 0);
}

TEST_F(StarfieldTest, LayerFourNeitherMovesNorShows) {
    createWithStars({{300, 20, 4}});
    for (int frame = 0; frame < 3; ++frame) {
        drawFrame();
    }
    EXPECT_EQ(starfield.stars[0].x, 300);
    int lit = 0;
    forEachPixel(screen, [&](std::int32_t, std::int32_t, std::uint16_t value) { lit += value != 0; });
    EXPECT_EQ(lit, 0);
}

TEST_F(StarfieldTest, GivesEachVisibleLayerItsGrey) {
    // Each star moves before it is plotted, so stars on layers 0 to 3 that start at x 10 are read
    // at 14, 13, 12 and 11.
    createWithStars({{10, 5, 0}, {10, 6, 1}, {10, 7, 2}, {10, 8, 3}});
    drawFrame();
    EXPECT_EQ(readPixel(screen, 14, bandTop + 5), 0xFFFF);
    EXPECT_EQ(readPixel(screen, 13, bandTop + 6), 0xD6BA);
    EXPECT_EQ(readPixel(screen, 12, bandTop + 7), 0xAD75);
    EXPECT_EQ(readPixel(screen, 11, bandTop + 8), 0x8430);
}

TEST_F(StarfieldTest, TheLaterStarWinsASharedPixel) {
    // Both stars reach (14, 30) in the first frame.
    const Star white{10, 30, 0};
    // Layer 1 moves 3, so from 11 it lands on the same pixel as the white star moving 4 from 10.
    const Star lightGrey{11, 30, 1};
    createWithStars({white, lightGrey});
    drawFrame();
    EXPECT_EQ(readPixel(screen, 14, bandTop + 30), 0xD6BA);

    screen.fill(0);
    // The same two stars in the other order. Stars are plotted in list order, so the last one sets
    // the shared pixel.
    createWithStars({lightGrey, white});
    drawFrame();
    EXPECT_EQ(readPixel(screen, 14, bandTop + 30), 0xFFFF);
}

TEST_F(StarfieldTest, OnlyTheStarsReachTheDestination) {
    // A non-zero backdrop shows that the band's empty pixels are not copied over the destination.
    constexpr std::uint16_t backdrop = 0x0841;
    screen.fill(backdrop);
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    drawFrame();

    std::set<std::pair<std::int32_t, std::int32_t>> lit;
    // Positions are read after the draw, so they are the moved places. Layer 4 is left out because
    // it is never plotted. Stars that share a pixel count once in the set, which is why changed is
    // compared with its size.
    for (const Star& star : starfield.stars) {
        if (star.layer < 4) lit.insert({star.x, bandTop + star.y});
    }
    int changed = 0;
    forEachPixel(screen, [&](std::int32_t x, std::int32_t y, std::uint16_t value) {
        if (value == backdrop) return;
        ++changed;
        EXPECT_TRUE(lit.count({x, y})) << "stray pixel at " << x << ", " << y;
    });
    EXPECT_EQ(changed, static_cast<int>(lit.size()));
}

TEST_F(StarfieldTest, LeavesTheBandClearAfterEachFrame) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    drawFrame();
    int lit = 0;
    // The band must hold no lit pixel and be unlocked after draw, so the next frame starts from an
    // empty band.
    forEachPixel(starfield.band, [&](std::int32_t, std::int32_t, std::uint16_t value) { lit += value != 0; });
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(starfield.band.lockedBits, nullptr);
}

TEST_F(StarfieldTest, CopiesTheRectangleItIsGiven) {
    ASSERT_EQ(starfield.create(device, 200, 640, 90), 1);
    // The band's 100 x 10 rectangle at (140, 30) goes to (5, 7): star 3 lands at (148 - 135, 35 - 23).
    EXPECT_EQ(starfield.draw(screen, 5, 7, 100, 10, 140, 30), 1);
    EXPECT_EQ(readPixel(screen, 13, 12), 0xFFFF);
    // Every lit pixel must lie inside the 100 x 10 destination, so nothing outside the source
    // rectangle is copied.
    forEachPixel(screen, [&](std::int32_t x, std::int32_t y, std::uint16_t value) {
        if (value != 0) {
            EXPECT_TRUE(x >= 5 && x < 105 && y >= 7 && y < 17) << x << ", " << y;
        }
    });
}

TEST_F(StarfieldTest, WithoutABandTheStarsStillMoveAndNothingIsDrawn) {
    // With a null device there is no band. Create still succeeds, and draw moves star 3 from 144
    // to 148 while the screen stays dark.
    ASSERT_EQ(starfield.create(nullptr, 200, 640, 90), 1);
    EXPECT_EQ(drawFrame(), 1);
    EXPECT_EQ(starfield.stars[3].x, 148);
    int lit = 0;
    forEachPixel(screen, [&](std::int32_t, std::int32_t, std::uint16_t value) { lit += value != 0; });
    EXPECT_EQ(lit, 0);
}

struct Plot {
    std::int32_t pitch;
    std::int32_t x;
    std::int32_t y;
    std::size_t offset;
};

TEST(StarfieldPlotPixel, StoresAtPitchTimesRowPlusTwiceTheColumn) {
    // The offset is pitch x y + 2 x, so pitch 11 at (2, 3) gives 33 + 4 = 37. The odd pitches show
    // a row start is not rounded to an even byte.
    const Plot cases[] = {{8, 0, 0, 0}, {8, 3, 2, 22}, {10, 1, 3, 32}, {11, 0, 1, 11}, {11, 2, 3, 37}};
    for (const Plot& plot : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << plot.pitch << " at " << plot.x << ", " << plot.y);
        std::array<std::uint8_t, 64> buffer;
        buffer.fill(0xAA);
        // The whole buffer is compared against the 0xAA filler, so only the two bytes at the
        // offset may change. They are in the machine's byte order, since the expected value is
        // placed with memcpy.
        EXPECT_EQ(Starfield::plotPixel(buffer.data(), plot.pitch, plot.x, plot.y, 0x1234), 1);
        std::array<std::uint8_t, 64> expected;
        expected.fill(0xAA);
        const std::uint16_t colour = 0x1234;
        std::memcpy(expected.data() + plot.offset, &colour, sizeof colour);
        EXPECT_EQ(buffer, expected);
    }
}

} // namespace
