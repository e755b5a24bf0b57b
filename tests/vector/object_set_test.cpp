// Tests of loading object sets: the shipped cubes, truncated data and definitions that break the limits.
#include "vector/object_set.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "shipped_objects.h"
#include "vector/animation.h"

namespace {

// Local coordinates of the eight cube vertices in load order: a cube of side 20 centred on the
// origin.
constexpr std::array<std::array<int, 3>, 8> cubeVertices{{
    {-10, 10, -10},
    {10, 10, -10},
    {10, 10, 10},
    {-10, 10, 10},
    {-10, -10, -10},
    {10, -10, -10},
    {10, -10, 10},
    {-10, -10, 10},
}};
// Vertex indices of each face's four corners, in the order the loaded polygons hold them.
constexpr std::array<std::array<int, 4>, 6> cubeFaces{{
    {0, 1, 5, 4},
    {5, 6, 7, 4},
    {6, 2, 3, 7},
    {2, 1, 0, 3},
    {2, 6, 5, 1},
    {4, 7, 3, 0},
}};
// Face colours per object; object 1 repeats 229, and only object 3 uses 101 to 106, which the
// drawing test relies on to spot the fourth cube.
constexpr std::array<std::array<int, 6>, 4> cubeColours{{
    {226, 227, 228, 229, 230, 231},
    {226, 227, 229, 229, 230, 231},
    {224, 225, 226, 227, 228, 229},
    {101, 102, 103, 104, 105, 106},
}};

// Checks every loaded field of all four objects; screenX is still 0 because nothing has been
// projected yet.
TEST(ShippedObjects, LoadAsFourColouredCubes) {
    ObjectSet set;
    loadShippedObjects(set);
    ASSERT_EQ(set.count, 4);
    ASSERT_EQ(set.objects.size(), 4u);
    for (std::size_t o = 0; o < 4; ++o) {
        SCOPED_TRACE("object " + std::to_string(o));
        const Object3D& object = set.objects[o];
        ASSERT_EQ(object.vertexCount, 8);
        ASSERT_EQ(object.vertices.size(), 8u);
        for (std::size_t v = 0; v < 8; ++v) {
            EXPECT_EQ(object.vertices[v].localX, cubeVertices[v][0]);
            EXPECT_EQ(object.vertices[v].localY, cubeVertices[v][1]);
            EXPECT_EQ(object.vertices[v].localZ, cubeVertices[v][2]);
            EXPECT_EQ(object.vertices[v].localW, 1.0);
            EXPECT_EQ(object.vertices[v].worldW, 1.0);
            EXPECT_EQ(object.vertices[v].screenX, 0.0);
        }
        ASSERT_EQ(object.polygonCount, 6);
        ASSERT_EQ(object.polygons.size(), 6u);
        for (std::size_t f = 0; f < 6; ++f) {
            const Polygon3D& face = object.polygons[f];
            ASSERT_EQ(face.cornerCount, 4);
            ASSERT_EQ(face.corners.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                // Corners are compared as addresses into the object's own vertex vector, so
                // anything that reallocates that vector after loading would leave them dangling.
                EXPECT_EQ(face.corners[k], &object.vertices[static_cast<std::size_t>(cubeFaces[f][k])])
                    << "face " << f << " corner " << k;
            }
            EXPECT_EQ(face.colour, cubeColours[o][f]) << "face " << f;
        }
        EXPECT_EQ(object.backfaceRemoval, 1);
    }
}

// Fixes the shipped text's layout: ASCII only, CRLF line ends, three '*' comment lines, a blank
// line, then a line opening with the object count 4 and carrying a trailing comment.
TEST(ShippedObjects, TextIsCommentedAsciiWithCrLfLineEnds) {
    std::vector<std::uint8_t> bytes = shippedDefinitionBytes();
    ASSERT_FALSE(bytes.empty());
    std::string text(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_LT(bytes[i], 0x80) << "byte " << i;
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    // Because the text ends in "\r\n", the last find lands at size - 2 and start reaches exactly
    // size, so npos is never used as an end.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_GE(lines.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)][0], '*') << "line " << i;
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].substr(0, 2), "4,");
    EXPECT_NE(lines[4].find('*'), std::string::npos);
}

TEST(ObjectSet, MissingResourceLeavesTheSetUntouched) {
    ObjectSet set;
    loadShippedObjects(set);
    DefinitionFile file;
    // A failed load returns -1 and keeps the four objects already there.
    EXPECT_EQ(set.load(file, {}), -1);
    EXPECT_EQ(set.count, 4);
    EXPECT_EQ(set.objects.size(), 4u);
}

TEST(ObjectSet, TruncatedDataReadsAsZeros) {
    // Count 2, then object 0 with 3 vertices but only "1,2" of data: every read past the end is 0,
    // so vertex 0 is (1, 2, 0), the other vertices are zeros with localW still 1, object 1 is
    // empty, and the load still succeeds.
    std::vector<std::uint8_t> bytes = bytesOf("2, 3, 1,2");
    ObjectSet set;
    DefinitionFile file;
    ASSERT_EQ(set.load(file, bytes), 0);
    ASSERT_EQ(set.count, 2);
    ASSERT_EQ(set.objects[0].vertexCount, 3);
    EXPECT_EQ(set.objects[0].vertices[0].localX, 1.0);
    EXPECT_EQ(set.objects[0].vertices[0].localY, 2.0);
    EXPECT_EQ(set.objects[0].vertices[0].localZ, 0.0);
    EXPECT_EQ(set.objects[0].vertices[2].localW, 1.0);
    EXPECT_EQ(set.objects[0].polygonCount, 0);
    EXPECT_EQ(set.objects[0].backfaceRemoval, 0);
    EXPECT_EQ(set.objects[1].vertexCount, 0);
    EXPECT_EQ(set.objects[1].polygonCount, 0);
}

TEST(ObjectSet, ColourKeepsItsLowEightBits) {
    // Each polygon is a corner count, its indices and a colour: 482 = 256 + 226 keeps 226, and -1
    // keeps its low byte, 255.
    std::vector<std::uint8_t> bytes =
        bytesOf("1, 3, 0,0,0, 0,0,0, 0,0,0, 2, 3, 0,1,2, 482, 3, 2,1,0, -1, 0,");
    ObjectSet set;
    DefinitionFile file;
    ASSERT_EQ(set.load(file, bytes), 0);
    EXPECT_EQ(set.objects[0].polygons[0].colour, 226);
    EXPECT_EQ(set.objects[0].polygons[1].colour, 255);
}

TEST(ObjectSet, EmptyObjectLoadsAndDrawsNothing) {
    // One object with no vertices, no polygons and back-face removal on; it loads and leaves the
    // buffer all zero.
    std::vector<std::uint8_t> bytes = bytesOf("1, 0, 0, 1,");
    ObjectSet set;
    DefinitionFile file;
    ASSERT_EQ(set.load(file, bytes), 0);
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.objects[0].vertexCount, 0);
    EXPECT_EQ(set.objects[0].polygonCount, 0);
    EXPECT_EQ(set.objects[0].backfaceRemoval, 1);
    std::vector<std::uint8_t> pixels(20 * 10 * 2, 0);
    set.draw(pixels.data(), 20, 10);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<std::ptrdiff_t>(pixels.size()));
}

// A triangle of three vertices, with its polygon text spliced in.
std::string triangleObject(const std::string& polygons) {
    // Vertex count, three vertices, the caller's polygon text, then back-face removal 1; each case
    // prefixes the object count.
    return "3, 0,0,0, 4,0,0, 0,4,0, " + polygons + " 1,";
}

struct MalformedCase {
    const char* name;
    std::string text;
    // The value load returns: 0 on success, -1 for a rejected definition in the table below.
    int result;
    // set.count after loading, which keeps the declared count even when a later object is
    // rejected.
    std::int32_t count;
    std::vector<std::int32_t> vertexCounts; // of each object after loading
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class MalformedDefinitions : public ::testing::TestWithParam<MalformedCase> {};

// Whatever the result, sizes must agree with their counts and every corner must point into its own
// object's vertices.
TEST_P(MalformedDefinitions, LoadAsDefined) {
    const MalformedCase& c = GetParam();
    std::vector<std::uint8_t> bytes = bytesOf(c.text);
    ObjectSet set;
    DefinitionFile file;
    EXPECT_EQ(set.load(file, bytes), c.result);
    ASSERT_EQ(set.count, c.count);
    ASSERT_EQ(set.objects.size(), static_cast<std::size_t>(c.count));
    for (std::size_t i = 0; i < c.vertexCounts.size(); ++i) {
        const Object3D& object = set.objects[i];
        EXPECT_EQ(object.vertexCount, c.vertexCounts[i]) << "object " << i;
        EXPECT_EQ(object.vertices.size(), static_cast<std::size_t>(object.vertexCount));
        EXPECT_EQ(object.polygons.size(), static_cast<std::size_t>(object.polygonCount));
        for (const Polygon3D& polygon : object.polygons) {
            EXPECT_EQ(polygon.corners.size(), static_cast<std::size_t>(polygon.cornerCount));
            for (const Vertex3D* corner : polygon.corners) {
                EXPECT_GE(corner, object.vertices.data());
                EXPECT_LT(corner, object.vertices.data() + object.vertices.size());
            }
        }
    }
}

// Each comma ends an empty number, so n commas supply n zeros.
std::string manyCommas(std::size_t n) {
    return std::string(n, ',');
}

// An object of 4096 vertices whose five polygons ask for 4096 corners each: 20480 in all.
std::string tooManyCorners() {
    // 4096 vertices of three zeros each, then a polygon count of 5.
    std::string text = "1, 4096," + manyCommas(3 * 4096) + " 5,";
    for (int p = 0; p < 5; ++p)
        text += " 4096," + manyCommas(4096) + " 7,";
    return text + " 1,";
}

// Limits shown: at most 64 objects, and 4096 vertices and 4096 polygons per object; no polygon may
// have more corners than its object has vertices; indices must lie in [0, vertexCount); and an
// object with 20480 corners in all is rejected. A bad object leaves itself and every later object
// empty while earlier ones stay loaded. 4294967297 wraps to index 1 and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedDefinitions,
    ::testing::Values(
        MalformedCase{"NegativeObjectCount", "-1,", -1, 0, {}},
        MalformedCase{"TooManyObjects", "65,", -1, 0, {}}, MalformedCase{"MostObjects", "64,", 0, 64, {}},
        MalformedCase{"NegativeVertexCount", "2, -3, 0, 1,", -1, 2, {0, 0}},
        MalformedCase{"TooManyVertices", "1, 4097,", -1, 1, {0}},
        MalformedCase{"NegativePolygonCount", "1, 3, 0,0,0, 0,0,0, 0,0,0, -1,", -1, 1, {0}},
        MalformedCase{"TooManyPolygons", "1, 0, 4097,", -1, 1, {0}},
        MalformedCase{"NegativeCornerCount", "1, " + triangleObject("1, -1, 5,"), -1, 1, {0}},
        MalformedCase{"MoreCornersThanVertices", "1, " + triangleObject("1, 4, 0,1,2,0, 5,"), -1, 1, {0}},
        MalformedCase{"AsManyCornersAsVertices", "1, " + triangleObject("1, 3, 0,1,2, 5,"), 0, 1, {3}},
        MalformedCase{"IndexPastTheVertices", "1, " + triangleObject("1, 3, 0,1,3, 5,"), -1, 1, {0}},
        MalformedCase{"NegativeIndex", "1, " + triangleObject("1, 3, 0,-1,2, 5,"), -1, 1, {0}},
        MalformedCase{"HugeIndex", "1, " + triangleObject("1, 3, 0,4294967297,2, 5,"), 0, 1, {3}},
        MalformedCase{"TooManyCornersInAll", tooManyCorners(), -1, 1, {0}},
        MalformedCase{"BadSecondObjectKeepsTheFirst",
                      "3, " + triangleObject("1, 3, 0,1,2, 5,") +
                          " 3, 0,0,0, 0,0,0, 0,0,0, 1, 3, 0,1,9, 5, 1,",
                      -1,
                      3,
                      {3, 0, 0}},
        MalformedCase{"LettersReadAsZeros", "1, x, y, z,", 0, 1, {0}},
        MalformedCase{"HighBytesReadAsSeparators", "1,\xF0\xF1 1,\xFF\xFE\x80", 0, 1, {0}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Whatever bytes a definition holds, loading, animating and drawing it stay inside their memory.
TEST(ObjectSet, ArbitraryBytesNeverCrash) {
    // The fixed seed makes every run test the same 300 inputs.
    std::mt19937 random(20261213);
    // Mostly digits, commas, minus signs, spaces, comment and line bytes; one byte in eight is
    // drawn from any value instead.
    const std::string alphabet = "0123456789,,,,-- *\n\r+x\xC3\xFF";
    for (int round = 0; round < 300; ++round) {
        // Each text starts with an object count from 1 to 4, so the loader has objects to fill.
        std::string text = std::to_string(1 + random() % 4) + ",";
        std::size_t length = random() % 300;
        for (std::size_t i = 0; i < length; ++i) {
            text +=
                random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        std::vector<std::uint8_t> bytes = bytesOf(text);
        ObjectSet set;
        DefinitionFile file;
        // The result is ignored, so failed loads are animated and drawn too.
        set.load(file, bytes);
        RotationAngles angles{};
        animateObjects(set, angles, AnimationSettings{});
        std::vector<std::uint8_t> pixels(200 * 220 * 2);
        set.draw(pixels.data(), 200, 220);
        ASSERT_EQ(static_cast<std::size_t>(set.count), set.objects.size()) << "round " << round;
    }
}

} // namespace
