// Tests of the sine scroller: glyph tables, text loading, wave heights, placement and finishing.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <tuple>

#include "effects/scroller.h"
#include "platform/resources.h"
#include "tests/support/headless.h"

namespace {

// In the test sheet a glyph pixel holds its character code in the top 7 bits and its place in the
// 17 x 17 glyph (row x 17 + column) in the low 9; the unused 18th row and column of each cell hold
// place 511 and the grid lines hold 1, so a copy of anything but the glyph shows.
constexpr std::int32_t glyphPlaces = 17 * 17;

std::uint16_t sheetPixel(std::int32_t code, std::int32_t dx, std::int32_t dy) {
    const std::int32_t place = dx < 17 && dy < 17 ? dy * 17 + dx : 511;
    return static_cast<std::uint16_t>(code << 9 | place);
}

// A glyph seen on the screen: its code and where its cell's top-left corner was put.
using Placement = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Installs a resource table that holds only the given string 1 (or nothing) while it lives.
class StringTable {
  public:
    explicit StringTable(std::string text) : bytes(std::move(text)), size(bytes.size()) {
        entry = {platform::ResourceKind::String,
                 1,
                 "",
                 "",
                 reinterpret_cast<const std::uint8_t*>(bytes.data()),
                 &size};
        platform::setResourceTable(std::span(&entry, 1));
    }
    StringTable() : size(0) {
        static const std::uint8_t none[] = {0};
        entry = {platform::ResourceKind::Raw, 0, "NONE", "NONE", none, &size};
        platform::setResourceTable(std::span(&entry, 1));
    }
    ~StringTable() { platform::setResourceTable({}); }

  private:
    std::string bytes;
    std::size_t size;
    platform::EmbeddedResource entry{};
};

class ScrollerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(createScreen(screen));
        device = screen.directDraw;
        createScroller(16, 6);
    }

    void createScroller(std::int32_t glyphsPerRow, std::int32_t glyphRows) {
        ASSERT_EQ(scroller.create(device, 102, 18, 18, glyphsPerRow, glyphRows), 1);
        ASSERT_EQ(scroller.setWave(2.0f, 405, 30.0f, 3), 1);
        paintTestSheet();
    }

    void paintTestSheet() {
        ASSERT_EQ(scroller.font.create(device, 320, 200, CapsSystemMemory), 1);
        std::uint8_t* pixels = scroller.font.lock();
        ASSERT_NE(pixels, nullptr);
        const std::int32_t pitch = scroller.font.pitch;
        for (std::int32_t y = 0; y < 200; ++y) {
            for (std::int32_t x = 0; x < 320; ++x) {
                writePixel(pixels, pitch, x, y, 1);
            }
        }
        for (std::int32_t code = 32; code < 128; ++code) {
            const std::int32_t left = 1 + 19 * ((code - 32) % 16);
            const std::int32_t top = 1 + 19 * ((code - 32) / 16);
            for (std::int32_t dy = 0; dy < 18; ++dy) {
                for (std::int32_t dx = 0; dx < 18; ++dx) {
                    writePixel(pixels, pitch, left + dx, top + dy, sheetPixel(code, dx, dy));
                }
            }
        }
        scroller.font.unlock();
    }

    void loadText(const std::string& text) {
        StringTable table(text);
        ASSERT_EQ(scroller.loadText(), 1);
    }

    // Every glyph on the screen, found from the places its pixels carry.
    std::set<Placement> placements() {
        std::set<Placement> found;
        forEachPixel(screen, [&](std::int32_t x, std::int32_t y, std::uint16_t value) {
            if (value == 0) return;
            const std::int32_t code = value >> 9;
            const std::int32_t place = value & 511;
            EXPECT_TRUE(code >= 32 && place < glyphPlaces) << "not a glyph pixel at " << x << ", " << y;
            found.insert({code, x - place % 17, y - place / 17});
        });
        return found;
    }

    // Draws one frame onto a cleared screen and returns what it shows.
    std::set<Placement> drawFrame() {
        screen.fill(0);
        EXPECT_EQ(scroller.draw(screen), 1);
        return placements();
    }

    DisplaySurface screen;
    platform::GraphicsDevice* device = nullptr;
    Scroller scroller;
};

TEST(NewScroller, RidesTwoPeriodsOfTheDefaultWaveAcrossTheScreen) {
    // Baseline 240, 44 pixels up and down, two whole periods over the 640-pixel screen; rows truncate, so
    // the crests, a hair under 284, are at 283.
    const Scroller scroller;
    struct Point {
        std::int32_t px;
        std::int32_t y;
    };
    for (const Point point : {Point{0, 240}, Point{40, 271}, Point{80, 283}, Point{200, 208}, Point{240, 196},
                              Point{400, 283}, Point{-80, 196}}) {
        EXPECT_EQ(scroller.waveHeight(point.px), point.y) << "px " << point.px;
    }
}

TEST(NewScroller, WithNoTextDrawsNothingAndFinishesOnItsFirstFrame) {
    DisplaySurface screen;
    ASSERT_TRUE(createScreen(screen));
    Scroller scroller;
    EXPECT_EQ(scroller.isFinished(), 0);
    EXPECT_EQ(scroller.draw(screen), 1);
    EXPECT_EQ(scroller.isFinished(), 1);
    std::int32_t drawn = 0;
    forEachPixel(screen, [&](std::int32_t, std::int32_t, std::uint16_t value) { drawn += value != 0; });
    EXPECT_EQ(drawn, 0);
}

TEST_F(ScrollerTest, BuildsOneGlyphCellPerCharacter) {
    ASSERT_EQ(scroller.glyphX.size(), 96u);
    ASSERT_EQ(scroller.glyphY.size(), 96u);
    EXPECT_EQ(scroller.glyphWidth, 18);
    EXPECT_EQ(scroller.glyphHeight, 18);
    // Space is cell 0; A (65) is column 1 of row 2; DEL (127) is the last cell.
    EXPECT_EQ(scroller.glyphX[0], 1);
    EXPECT_EQ(scroller.glyphY[0], 1);
    EXPECT_EQ(scroller.glyphX[65 - 32], 20);
    EXPECT_EQ(scroller.glyphY[65 - 32], 39);
    EXPECT_EQ(scroller.glyphX[95], 286);
    EXPECT_EQ(scroller.glyphY[95], 96);
    EXPECT_EQ(scroller.scrollX, 640.0f);
}

TEST_F(ScrollerTest, DrawsFromTheShippedFontSheet) {
    Scroller shipped;
    ASSERT_EQ(shipped.create(device, 102, 18, 18, 16, 6), 1);
    EXPECT_EQ(shipped.font.width, 320);
    EXPECT_EQ(shipped.font.height, 200);
    {
        StringTable table("A");
        ASSERT_EQ(shipped.loadText(), 1);
    }
    shipped.setWave(2.0f, 405, 30.0f, 3);
    shipped.scrollX = 102.0f;
    ASSERT_EQ(shipped.draw(screen), 1);
    const std::int32_t top = shipped.waveHeight(100);
    int inside = 0;
    forEachPixel(screen, [&](std::int32_t x, std::int32_t y, std::uint16_t value) {
        if (value == 0) return;
        const bool inGlyph = x >= 100 && x < 117 && y >= top && y < top + 17;
        EXPECT_TRUE(inGlyph) << "pixel outside the glyph at " << x << ", " << y;
        inside += inGlyph;
    });
    EXPECT_GT(inside, 0);
}

TEST_F(ScrollerTest, CopiesExactlyTheGlyphOfEachCharacter) {
    loadText(" A");
    scroller.scrollX = 102.0f;
    // Every pixel of both glyphs is checked by placements(): any grid line or 18th row or column fails.
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{32, 100, scroller.waveHeight(100)},
                                                {65, 118, scroller.waveHeight(118)}}));
    int lit = 0;
    forEachPixel(screen, [&](std::int32_t, std::int32_t, std::uint16_t value) { lit += value != 0; });
    EXPECT_EQ(lit, 2 * glyphPlaces);
}

TEST_F(ScrollerTest, LoadsTheShippedText) {
    ASSERT_EQ(scroller.loadText(), 1);
    EXPECT_EQ(scroller.textLength, 43);
    EXPECT_EQ(scroller.textWidth, 773);
    const std::string text(scroller.text);
    EXPECT_NE(text.find("TARNWICK"), std::string::npos) << text;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(std::isalnum(byte) || c == ' ' || c == '.') << "unexpected code " << int(byte);
    }
}

TEST_F(ScrollerTest, ShippedTextDrawsOn471CallsAndFinishesOnThe472nd) {
    ASSERT_EQ(scroller.loadText(), 1);
    const std::int32_t first = scroller.text[0];
    const std::int32_t last = scroller.text[42];
    for (int call = 0; call < 471; ++call) {
        SCOPED_TRACE(call);
        ASSERT_EQ(scroller.scrollX, 640.0f - 3.0f * static_cast<float>(call));
        if (call == 0) {
            EXPECT_EQ(drawFrame(), (std::set<Placement>{{first, 638, 403}}));
        } else if (call == 470) {
            // Only the last character is left: its last column shows at x 0.
            EXPECT_EQ(drawFrame(), (std::set<Placement>{{last, -16, scroller.waveHeight(-16)}}));
        } else {
            ASSERT_EQ(scroller.draw(screen), 1);
        }
        ASSERT_EQ(scroller.isFinished(), 0);
    }
    EXPECT_EQ(scroller.scrollX, -773.0f);
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_EQ(scroller.isFinished(), 1);
    EXPECT_EQ(scroller.scrollX, -773.0f);
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_EQ(scroller.scrollX, -773.0f);
}

TEST_F(ScrollerTest, FirstFrameShowsOnlyCharacterZeroAtTheRightEdge) {
    loadText("AB");
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', 638, 403}}));
    // Two columns of it are on the screen.
    int lit = 0;
    forEachPixel(screen, [&](std::int32_t x, std::int32_t, std::uint16_t value) {
        if (value == 0) return;
        ++lit;
        EXPECT_GE(x, 638);
    });
    EXPECT_EQ(lit, 2 * 17);
}

struct WavePoint {
    std::int32_t px;
    std::int32_t y;
};

constexpr WavePoint wavePoints[] = {{0, 405}, {80, 434}, {240, 375}, {320, 404}, {638, 403}, {-18, 394}};

TEST_F(ScrollerTest, WaveHeightsFollowTheStartUpCurve) {
    for (const WavePoint& point : wavePoints) {
        EXPECT_EQ(scroller.waveHeight(point.px), point.y) << "px " << point.px;
    }
}

TEST_F(ScrollerTest, WaveHeightsBeyondTheIntegerRangeSaturate) {
    scroller.setWave(2.0f, 405, 1e30f, 3);
    EXPECT_EQ(scroller.waveHeight(80), INT32_MAX);
    EXPECT_EQ(scroller.waveHeight(240), INT32_MIN);
    scroller.setWave(2.0f, 405, std::numeric_limits<float>::quiet_NaN(), 3);
    EXPECT_EQ(scroller.waveHeight(80), 0);
}

TEST_F(ScrollerTest, DrawsEachCharacterAtItsWaveHeight) {
    loadText("A");
    for (const WavePoint& point : wavePoints) {
        if (point.px < 0) continue; // wholly left of the screen: see SkipsOnlyCharactersOutsideTheScreen
        SCOPED_TRACE(point.px);
        scroller.scrollX = static_cast<float>(point.px + 2);
        EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', point.px, point.y}}));
    }
}

TEST_F(ScrollerTest, SkipsOnlyCharactersOutsideTheScreen) {
    const std::pair<std::int32_t, bool> cases[] = {{-19, false}, {-18, true}, {-17, true},
                                                   {0, true},    {639, true}, {640, false}};
    for (auto [px, onScreen] : cases) {
        EXPECT_EQ(scroller.isOnScreen(px), onScreen) << "px " << px;
    }
}

TEST_F(ScrollerTest, ACharacterAtMinusSixteenShowsItsLastColumn) {
    loadText("A");
    scroller.scrollX = -14.0f;
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', -16, scroller.waveHeight(-16)}}));
}

TEST_F(ScrollerTest, RestartBringsTheTextBackFromTheRightEdge) {
    loadText("AB");
    int calls = 0;
    while (scroller.isFinished() == 0 && calls < 1000) {
        scroller.draw(screen);
        ++calls;
    }
    ASSERT_EQ(scroller.isFinished(), 1);
    scroller.restart();
    EXPECT_EQ(scroller.isFinished(), 0);
    EXPECT_EQ(scroller.scrollX, 640.0f);
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', 638, 403}}));
    EXPECT_EQ(scroller.scrollX, 637.0f);
}

TEST_F(ScrollerTest, CharactersWithoutGlyphsAreSkipped) {
    // Codes below 32 and bytes 128 to 255 have no glyph; 127 has the last cell.
    loadText(std::string{'\x1f', 'A', '\x7f', '\x80', '\xff', 'B', '\x01'});
    scroller.scrollX = 102.0f;
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', 118, scroller.waveHeight(118)},
                                                {127, 136, scroller.waveHeight(136)},
                                                {'B', 190, scroller.waveHeight(190)}}));
}

TEST_F(ScrollerTest, BytesAbove127StaySkippedWithALargerGlyphTable) {
    // With 224 cells, unsigned bytes 128 to 255 would find cells; read as negative codes they find none.
    createScroller(16, 14);
    loadText(std::string{'\x80', 'A', '\xc0', '\xff'});
    scroller.scrollX = 102.0f;
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'A', 118, scroller.waveHeight(118)}}));
}

TEST_F(ScrollerTest, CharactersBeyondASmallerGlyphTableAreSkipped) {
    createScroller(16, 2); // codes 32 to 63 only
    loadText("1A?");
    scroller.scrollX = 102.0f;
    EXPECT_EQ(drawFrame(), (std::set<Placement>{{'1', 100, scroller.waveHeight(100)},
                                                {'?', 136, scroller.waveHeight(136)}}));
}

TEST_F(ScrollerTest, GlyphSizesOutOfRangeLeaveNoGlyphs) {
    const std::array<std::array<std::int32_t, 4>, 4> cases{
        {{0, 18, 16, 6}, {18, 1000, 16, 6}, {18, 18, -1, 6}, {18, 18, 16, 100000}}};
    for (const auto& sizes : cases) {
        Scroller other;
        EXPECT_EQ(other.create(device, 102, sizes[0], sizes[1], sizes[2], sizes[3]), 1);
        EXPECT_TRUE(other.glyphX.empty());
        EXPECT_TRUE(other.glyphY.empty());
        EXPECT_EQ(other.glyphWidth, 0);
    }
}

TEST_F(ScrollerTest, AMissingTextDrawsNothingAndFinishesOnceScrollXReachesOne) {
    {
        StringTable noText;
        ASSERT_EQ(scroller.loadText(), 1);
    }
    EXPECT_EQ(scroller.textLength, 0);
    EXPECT_EQ(scroller.textWidth, -1);
    int calls = 0;
    while (scroller.isFinished() == 0 && calls < 1000) {
        ASSERT_EQ(scroller.draw(screen), 1);
        ++calls;
    }
    // 640, 637, ..., 4 scroll on (213 calls); the call that finds 1 finishes.
    EXPECT_EQ(calls, 214);
    EXPECT_EQ(scroller.scrollX, 1.0f);
    // The screen was never cleared, so anything drawn on any call would still show.
    EXPECT_TRUE(placements().empty());
}

TEST_F(ScrollerTest, LoadTextKeepsAtMost511Characters) {
    loadText(std::string(600, 'A'));
    EXPECT_EQ(scroller.textLength, 511);
    EXPECT_EQ(scroller.textWidth, 18 * 511 - 1);
    EXPECT_EQ(scroller.text[511], 0);
}

TEST_F(ScrollerTest, LoadTextStopsAtAZeroByte) {
    loadText(std::string("AB\0CD", 5));
    EXPECT_EQ(scroller.textLength, 2);
    EXPECT_EQ(scroller.textWidth, 35);
}

TEST_F(ScrollerTest, LoadTextReplacesALongerEarlierText) {
    loadText("ABCDEFGH");
    loadText("XY");
    EXPECT_EQ(std::string(scroller.text), "XY");
    EXPECT_EQ(scroller.text[2], 0);
    EXPECT_EQ(scroller.text[5], 0);
}

} // namespace
