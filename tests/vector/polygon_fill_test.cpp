// Tests of the edge-walking filler, its bounds and back-face removal, byte for byte.
#include "vector/polygon_fill.h"

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shipped_objects.h"
#include "vector/animation.h"

namespace {

// Two distinct bytes, so the picture can tell which byte of each pixel was written.
constexpr std::uint8_t background = 0xA5;
constexpr std::uint8_t colour = 0x3C;

using Points = std::vector<std::pair<double, double>>;

// A polygon over its own vertices, placed directly in screen space.
struct ScreenPolygon {
    // Sizes the vertex vector before taking addresses, because corners point into it; a copy of
    // this struct would keep its corners pointing at the original's vertices.
    explicit ScreenPolygon(const Points& points) : vertices(points.size()) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            vertices[i].screenX = points[i].first;
            vertices[i].screenY = points[i].second;
            polygon.corners.push_back(&vertices[i]);
        }
        polygon.cornerCount = static_cast<std::int32_t>(points.size());
        polygon.colour = colour;
    }
    std::vector<Vertex3D> vertices;
    Polygon3D polygon;
};

// A pixel buffer pre-filled with a background byte, shown one character per pixel: '.' untouched,
// '#' both bytes set, 'l' only the low byte set, '?' anything else.
struct Canvas {
    // A pitch of 0 means packed rows of 2 * width bytes, and the buffer is pitch * height bytes;
    // the initialiser uses this->pitch, the member, because the parameter of that name may be 0.
    Canvas(std::int32_t width, std::int32_t height, std::int64_t pitch = 0)
        : width(width), height(height), pitch(pitch == 0 ? 2 * width : pitch),
          bytes(static_cast<std::size_t>(this->pitch * height), background) {}

    void draw(const Points& points) {
        ScreenPolygon shape(points);
        shape.polygon.draw(bytes.data(), width, height, pitch);
    }

    // Each pixel is two bytes from the row start: the low byte at 2x and the high byte at 2x + 1.
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        for (std::int32_t y = 0; y < height; ++y) {
            std::string row;
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t low = bytes[static_cast<std::size_t>(y * pitch + 2 * x)];
                std::uint8_t high = bytes[static_cast<std::size_t>(y * pitch + 2 * x + 1)];
                if (low == background && high == background)
                    row += '.';
                else if (low == colour && high == colour)
                    row += '#';
                else if (low == colour && high == background)
                    row += 'l';
                else
                    row += '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    bool untouched() const {
        for (std::uint8_t byte : bytes) {
            if (byte != background) return false;
        }
        return true;
    }

    std::int32_t width;
    std::int32_t height;
    std::int64_t pitch;
    std::vector<std::uint8_t> bytes;
};

// Corners (3,3) to (15,10): rows 3 to 9 are filled and row 10 is not; columns 3 to 14 get both
// bytes and column 15 only its low byte.
TEST(Filler, RectangleFillsItsRowsAndOnlyTheLowByteOfTheRightEdge) {
    Canvas canvas(18, 12);
    canvas.draw({{3, 3}, {15, 3}, {15, 10}, {3, 10}});
    std::vector<std::string> expected(12, std::string(18, '.'));
    for (std::size_t y = 3; y <= 9; ++y)
        expected[y] = "...############l..";
    EXPECT_EQ(canvas.picture(), expected);
}

TEST(Filler, FullPixelsReadTheColourInBothBytes) {
    Canvas canvas(18, 12);
    canvas.draw({{3, 3}, {15, 3}, {15, 10}, {3, 10}});
    // Pixel (7, 5) starts at byte 2 * (5 * 18 + 7) = 194; read as little-endian 16 bits it is
    // 0x3C3C, while the right-edge pixel (15, 5) reads 0xA53C.
    std::size_t pixel = static_cast<std::size_t>(2 * (5 * 18 + 7));
    EXPECT_EQ(canvas.bytes[pixel] | canvas.bytes[pixel + 1] << 8, colour * 0x0101);
    std::size_t rightEdge = static_cast<std::size_t>(2 * (5 * 18 + 15));
    EXPECT_EQ(canvas.bytes[rightEdge] | canvas.bytes[rightEdge + 1] << 8, background << 8 | colour);
}

TEST(Filler, CounterClockwiseRectangleFillsTheSame) {
    Canvas clockwise(18, 12);
    clockwise.draw({{3, 3}, {15, 3}, {15, 10}, {3, 10}});
    Canvas counterClockwise(18, 12);
    counterClockwise.draw({{3, 3}, {3, 10}, {15, 10}, {15, 3}});
    EXPECT_EQ(counterClockwise.picture(), clockwise.picture());
}

// Along the slanted edge the last pixel of each row gets only its low byte, and where the edge
// moves more than one column per row, several low-byte pixels follow the full run. Row 8 is the
// last drawn, and the corner row 9 stays empty.
TEST(Filler, TriangleStaircaseGetsLowBytesOnly) {
    Canvas canvas(14, 11);
    canvas.draw({{1, 1}, {11, 1}, {1, 9}});
    EXPECT_EQ(canvas.picture(), (std::vector<std::string>{
                                    "..............",
                                    ".##########l..",
                                    ".########ll...",
                                    ".#######l.....",
                                    ".#####ll......",
                                    ".####l........",
                                    ".##ll.........",
                                    ".#l...........",
                                    ".l............",
                                    "..............",
                                    "..............",
                                }));
}

TEST(Filler, TwoCornersSetLowBytesAlongTheSegment) {
    Canvas canvas(12, 7);
    // With two corners only edge pixels are touched: low bytes along rows 2 to 4, and nothing on
    // the end row 5.
    canvas.draw({{2, 2}, {9, 5}});
    EXPECT_EQ(canvas.picture(), (std::vector<std::string>{
                                    "............",
                                    "............",
                                    "...lll......",
                                    "......ll....",
                                    "........ll..",
                                    "............",
                                    "............",
                                }));
}

TEST(Filler, DegenerateOutlinesDrawNothing) {
    // No corners, one corner, or four equal corners leave every byte as it was.
    for (const Points& points : {Points{}, Points{{5, 5}}, Points{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}) {
        Canvas canvas(12, 12);
        canvas.draw(points);
        EXPECT_TRUE(canvas.untouched()) << points.size() << " corners";
    }
}

TEST(Filler, TopCornerIsTheFirstAboveTheTruncatedRow) {
    // 2.2 is not above row 2, so corner 0 stays the top corner: the same fill as the whole-pixel triangle.
    Canvas canvas(14, 11);
    canvas.draw({{2, 2.7}, {10, 2.2}, {2, 8}});
    Canvas fromCornerZero(14, 11);
    fromCornerZero.draw({{2, 2}, {10, 2}, {2, 8}});
    Canvas fromCornerOne(14, 11);
    // The same triangle started from corner 1; its different picture shows that the start corner
    // affects the fill, not just the outline.
    fromCornerOne.draw({{10, 2}, {2, 8}, {2, 2}});
    EXPECT_EQ(canvas.picture(), fromCornerZero.picture());
    EXPECT_NE(canvas.picture(), fromCornerOne.picture());
    // Filling starts at the top corner's truncated row 2, so row 1 stays empty.
    EXPECT_EQ(canvas.picture()[1], std::string(14, '.'));
    EXPECT_NE(canvas.picture()[2], std::string(14, '.'));

    // 1.9 is above row 2: corner 1 becomes the top corner and filling starts at row 1.
    Canvas higher(14, 11);
    higher.draw({{2, 2.7}, {10, 1.9}, {2, 8}});
    Canvas fromCornerOneAtRowOne(14, 11);
    fromCornerOneAtRowOne.draw({{10, 1}, {2, 8}, {2, 2}});
    EXPECT_EQ(higher.picture(), fromCornerOneAtRowOne.picture());
    EXPECT_NE(higher.picture()[1], std::string(14, '.'));
}

TEST(Filler, PitchSeparatesTheRows) {
    Points rectangle{{3, 3}, {15, 3}, {15, 10}, {3, 10}};
    Canvas packed(18, 12);
    packed.draw(rectangle);
    // Rows of 42 bytes instead of 36: the picture matches, and the six padding bytes of each row
    // stay background.
    Canvas padded(18, 12, 2 * 18 + 6);
    padded.draw(rectangle);
    EXPECT_EQ(padded.picture(), packed.picture());
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int64_t b = 2 * 18; b < padded.pitch; ++b) {
            ASSERT_EQ(padded.bytes[static_cast<std::size_t>(y * padded.pitch + b)], background)
                << "row " << y;
        }
    }
}

TEST(Filler, UnusableTargetsAreLeftAlone) {
    Points rectangle{{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    // A pitch of 14 bytes is shorter than 8 two-byte pixels, so nothing is drawn.
    Canvas shortPitch(8, 8, 2 * 8 - 2);
    shortPitch.draw(rectangle);
    EXPECT_TRUE(shortPitch.untouched());
    ScreenPolygon shape(rectangle);
    // A null buffer and a zero or negative width or height each draw nothing, and none of these
    // calls may touch the buffer.
    shape.polygon.draw(nullptr, 8, 8);
    std::vector<std::uint8_t> bytes(8 * 8 * 2, background);
    shape.polygon.draw(bytes.data(), 0, 8);
    shape.polygon.draw(bytes.data(), 8, 0);
    shape.polygon.draw(bytes.data(), 8, -8);
    shape.polygon.draw(bytes.data(), -8, 8, 16);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), background), static_cast<std::ptrdiff_t>(bytes.size()));
}

struct OutsideCase {
    const char* name;
    double x;
    double y;
    bool drawn;
};

void PrintTo(const OutsideCase& c, std::ostream* out) {
    *out << c.name;
}

class CornerBounds : public ::testing::TestWithParam<OutsideCase> {};

// One corner of a triangle moves; the triangle is drawn whole or not at all.
TEST_P(CornerBounds, DrawnOnlyWhenEveryCornerIsInside) {
    const OutsideCase& c = GetParam();
    Canvas canvas(10, 8);
    canvas.draw({{1, 1}, {c.x, c.y}, {1, 6}});
    EXPECT_EQ(!canvas.untouched(), c.drawn);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Corner coordinates truncate toward zero and must land in the buffer: x 9.99 gives column 9 and
// is drawn, 10.0 is not; -0.5 truncates to 0 and is drawn, -1.0 is not; y 7.5 is in the last row
// and 8.0 is below it. Huge, infinite and NaN coordinates count as outside.
INSTANTIATE_TEST_SUITE_P(
    Table, CornerBounds,
    ::testing::Values(OutsideCase{"Inside", 8, 3, true}, OutsideCase{"LastColumn", 9.99, 3, true},
                      OutsideCase{"PastLastColumn", 10.0, 3, false},
                      OutsideCase{"JustLeftOfZeroTruncatesToZero", -0.5, 3, true},
                      OutsideCase{"LeftOfTheBuffer", -1.0, 3, false}, OutsideCase{"LastRow", 8, 7.5, true},
                      OutsideCase{"BelowTheBuffer", 8, 8.0, false},
                      OutsideCase{"AboveTheBuffer", 8, -1.0, false}, OutsideCase{"HugeX", 1e300, 3, false},
                      OutsideCase{"HugeNegativeY", 8, -1e300, false},
                      OutsideCase{"InfiniteX", infinity, 3, false}, OutsideCase{"NanX", nan, 3, false},
                      OutsideCase{"NanY", 8, nan, false}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

TEST(Filler, TwistedOutlinesNeverWriteBelowTheBuffer) {
    // This crossed outline walks its edges below its lowest corner; rows past the buffer are skipped.
    Canvas guarded(16, 24);
    ScreenPolygon twisted({{11, 12}, {8, 15}, {9, 11}, {5, 15}});
    // Height 16 in a 24-row canvas makes rows 16 to 23 guard rows that must stay background.
    twisted.polygon.draw(guarded.bytes.data(), 16, 16);
    EXPECT_FALSE(guarded.untouched());
    std::vector<std::string> picture = guarded.picture();
    for (std::size_t y = 16; y < 24; ++y)
        EXPECT_EQ(picture[y], std::string(16, '.')) << "row " << y;

    // Fixed seed: 3000 outlines of 3 to 6 corners at whole coordinates inside the 16 x 16 area.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Points points(3 + random() % 4);
        for (auto& point : points)
            point = {static_cast<double>(random() % 16), static_cast<double>(random() % 16)};
        Canvas canvas(16, 24);
        ScreenPolygon shape(points);
        shape.polygon.draw(canvas.bytes.data(), 16, 16);
        std::vector<std::string> rows = canvas.picture();
        for (std::size_t y = 16; y < 24; ++y)
            ASSERT_EQ(rows[y], std::string(16, '.')) << "round " << round;
    }
}

struct FacingCase {
    const char* name;
    Points points;
    int facesAway;
};

void PrintTo(const FacingCase& c, std::ostream* out) {
    *out << c.name;
}

class Facing : public ::testing::TestWithParam<FacingCase> {};

// Only the first three corners decide, after truncation to whole pixels; fewer than three corners,
// or a NaN corner, count as facing away.
TEST_P(Facing, FollowsTheTruncatedCrossProduct) {
    ScreenPolygon shape(GetParam().points);
    EXPECT_EQ(shape.polygon.facesAway(), GetParam().facesAway);
}

// Screen y grows downward, so (0,0),(10,0),(0,10) is clockwise on screen and faces front. Zero
// area faces away: (0,0),(0.5,0),(0,1.5) truncates to (0,0),(0,0),(0,1), which lies on a line,
// while (0,0),(1,0),(0,1) is the smallest whole-pixel triangle and faces front.
INSTANTIATE_TEST_SUITE_P(
    Table, Facing,
    ::testing::Values(FacingCase{"ClockwiseOnScreen", {{0, 0}, {10, 0}, {0, 10}}, 0},
                      FacingCase{"CounterClockwise", {{0, 0}, {0, 10}, {10, 0}}, 1},
                      FacingCase{"ThreeEqualCorners", {{4, 4}, {4, 4}, {4, 4}}, 1},
                      FacingCase{"OnALine", {{0, 0}, {5, 5}, {10, 10}}, 1},
                      FacingCase{"AreaBetweenMinusOneAndZero", {{0, 0}, {0.5, 0}, {0, 1.5}}, 1},
                      FacingCase{"AreaOfExactlyMinusOne", {{0, 0}, {1, 0}, {0, 1}}, 0},
                      FacingCase{"OnlyTheFirstThreeCornersCount", {{0, 0}, {10, 0}, {0, 10}, {-50, -50}}, 0},
                      FacingCase{"TwoCorners", {{0, 0}, {10, 0}}, 1}, FacingCase{"NoCorners", {}, 1},
                      FacingCase{"CornerWithoutPicture", {{0, 0}, {nan, 0}, {0, 10}}, 1}),
    [](const ::testing::TestParamInfo<FacingCase>& info) { return std::string(info.param.name); });

// An object of two squares, the second drawn clockwise and the first counter-clockwise.
std::vector<std::uint8_t> twoSquares(int backfaceRemoval) {
    // Vertices 0 to 3 form the square (1,1)-(6,6) and vertices 4 to 7 the square (4,4)-(9,9); face
    // 0 lists 0,3,2,1 with colour 17 and face 1 lists 4,5,6,7 with colour 34, so the squares
    // overlap from 4 to 5 in both x and y.
    return bytesOf(
        "1, 8, 1,1,0, 6,1,0, 6,6,0, 1,6,0, 4,4,0, 9,4,0, 9,9,0, 4,9,0, 2, 4, 0,3,2,1, 17, 4, 4,5,6,7, 34, " +
        std::to_string(backfaceRemoval) + ",");
}

// Loads the text and puts each vertex on screen where its local x and y say.
void loadOnScreen(ObjectSet& set, const std::vector<std::uint8_t>& bytes) {
    DefinitionFile file;
    ASSERT_EQ(set.load(file, bytes), 0);
    for (Object3D& object : set.objects) {
        for (Vertex3D& vertex : object.vertices) {
            vertex.screenX = vertex.localX;
            vertex.screenY = vertex.localY;
        }
    }
}

TEST(ObjectDraw, BackFaceRemovalDropsCounterClockwiseFaces) {
    ObjectSet set;
    loadOnScreen(set, twoSquares(1));
    std::vector<std::uint8_t> pixels(12 * 12 * 2, 0);
    set.draw(pixels.data(), 12, 12);
    // Pixel (2, 2) lies only in the first square, and pixel (7, 7) only in the second.
    EXPECT_EQ(pixels[2 * (2 * 12 + 2)], 0) << "the counter-clockwise square is removed";
    EXPECT_EQ(pixels[2 * (7 * 12 + 7)], 34);
}

TEST(ObjectDraw, WithoutBackFaceRemovalEveryFaceIsDrawnInOrder) {
    ObjectSet set;
    loadOnScreen(set, twoSquares(0));
    std::vector<std::uint8_t> pixels(12 * 12 * 2, 0);
    set.draw(pixels.data(), 12, 12);
    EXPECT_EQ(pixels[2 * (2 * 12 + 2)], 17);
    // Pixel (4, 4) lies in both squares; checking its high byte shows it is a full pixel of the
    // later face.
    EXPECT_EQ(pixels[2 * (4 * 12 + 4) + 1], 34) << "the later face covers the earlier one";
    EXPECT_EQ(pixels[2 * (7 * 12 + 7)], 34);
}

TEST(ObjectDraw, LaterObjectsCoverEarlierOnes) {
    // Two objects with one square each, overlapping at (4, 4), where the later object's colour 34
    // fills both bytes.
    std::vector<std::uint8_t> bytes = bytesOf("2, 4, 1,1,0, 6,1,0, 6,6,0, 1,6,0, 1, 4, 0,1,2,3, 17, 1,"
                                              "   4, 3,3,0, 9,3,0, 9,9,0, 3,9,0, 1, 4, 0,1,2,3, 34, 1,");
    ObjectSet set;
    loadOnScreen(set, bytes);
    std::vector<std::uint8_t> pixels(12 * 12 * 2, 0);
    set.draw(pixels.data(), 12, 12);
    EXPECT_EQ(pixels[2 * (2 * 12 + 2)], 17);
    EXPECT_EQ(pixels[2 * (4 * 12 + 4)], 34);
    EXPECT_EQ(pixels[2 * (4 * 12 + 4) + 1], 34);
}

TEST(ObjectDraw, ShippedSetNeverShowsTheFourthCube) {
    buildSineTables();
    ObjectSet set;
    loadShippedObjects(set);
    RotationAngles angles{};
    // Ninety frames at default speeds; every frame must draw something, and only the colours 224
    // to 231 of the first three cubes.
    for (int frame = 0; frame < 90; ++frame) {
        animateObjects(set, angles, AnimationSettings{});
        std::vector<std::uint8_t> pixels(200 * 220 * 2, 0);
        set.draw(pixels.data(), 200, 220);
        auto foreign = std::find_if(pixels.begin(), pixels.end(), [](std::uint8_t byte) {
            return byte != 0 && (byte < 224 || byte > 231);
        });
        // gtest builds the streamed message only when the assertion fails, so *foreign is never
        // read at end().
        ASSERT_EQ(foreign, pixels.end()) << "frame " << frame << ": colour " << int{*foreign};
        ASSERT_LT(std::count(pixels.begin(), pixels.end(), 0), static_cast<std::ptrdiff_t>(pixels.size()))
            << "frame " << frame;
    }
}

} // namespace
