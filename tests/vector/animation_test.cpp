// Tests of the per-frame spin and projection of the cubes.
#include "vector/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "shipped_objects.h"

namespace {

// gtest builds this fixture anew for each test, so every test starts from freshly loaded shipped
// cubes, all nine angles at zero and default settings.
class Animation : public ::testing::Test {
  protected:
    void SetUp() override {
        buildSineTables();
        loadShippedObjects(set);
    }

    ObjectSet set;
    // Value-initialised, so all nine angles start at 0; one frame with default settings moves them
    // to 1,2,3,1,3,2,3,2,1, the per-frame speeds the tests below rely on.
    RotationAngles angles{};
    AnimationSettings settings;
};

TEST_F(Animation, FirstFramePlacesTheCubes) {
    animateObjects(set, angles, settings);
    EXPECT_EQ(angles, (RotationAngles{1, 2, 3, 1, 3, 2, 3, 2, 1}));
    const Vertex3D& v = set.objects[1].vertices[0];
    EXPECT_NEAR(v.worldX, -42.556, 0.0005);
    EXPECT_NEAR(v.worldY, 19.425, 0.0005);
    EXPECT_NEAR(v.worldZ, -277.826, 0.0005);
    EXPECT_EQ(v.worldW, 1.0);
    // Worked check of the projection formula below: 256 * -42.556 / (256 + 277.826) + 100 = 79.59,
    // and 256 * 19.425 / 533.826 + 110 = 119.32.
    EXPECT_NEAR(v.screenX, 79.59, 0.005);
    EXPECT_NEAR(v.screenY, 119.32, 0.005);
    const Vertex3D& w = set.objects[0].vertices[0];
    EXPECT_NEAR(w.screenX, 73.32, 0.005);
    EXPECT_NEAR(w.screenY, 40.39, 0.005);
}

// Only objects 0 to 2 are checked, because object 3 is left unprojected, as the full-turn test
// shows.
TEST_F(Animation, ProjectionFollowsTheWorldPosition) {
    animateObjects(set, angles, settings);
    for (std::size_t o = 0; o < 3; ++o) {
        for (const Vertex3D& v : set.objects[o].vertices) {
            // Perspective divide with a focal distance of 256 around the default screen centre
            // (100, 110); a worldZ of 256 or more leaves no positive divisor.
            EXPECT_DOUBLE_EQ(v.screenX, 256.0 * v.worldX / (256.0 - v.worldZ) + 100);
            EXPECT_DOUBLE_EQ(v.screenY, 256.0 * v.worldY / (256.0 - v.worldZ) + 110);
        }
    }
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
};

// Over a full turn each extreme lies within its bound and within 0.15 of it.
void expectRange(const Range& range, double low, double high, const char* what) {
    EXPECT_GE(range.low, low) << what;
    EXPECT_LT(range.low, low + 0.15) << what;
    EXPECT_LE(range.high, high) << what;
    EXPECT_GT(range.high, high - 0.15) << what;
}

TEST_F(Animation, FullTurnStaysWithinItsRanges) {
    Range x[3];
    Range y[3];
    Range z;
    for (int frame = 0; frame < 360; ++frame) {
        animateObjects(set, angles, settings);
        for (std::size_t o = 0; o < 3; ++o) {
            for (const Vertex3D& v : set.objects[o].vertices) {
                x[o].add(v.screenX);
                y[o].add(v.screenY);
                z.add(v.worldZ);
            }
        }
        // Object 3 keeps screen coordinates of exactly 0 on every frame, so it never joins the
        // ranges.
        for (const Vertex3D& v : set.objects[3].vertices) {
            ASSERT_EQ(v.screenX, 0.0) << "frame " << frame;
            ASSERT_EQ(v.screenY, 0.0) << "frame " << frame;
        }
    }
    expectRange(x[0], 65.6, 100.8, "object 0 x");
    expectRange(y[0], 9.2, 45.8, "object 0 y");
    expectRange(x[1], 68.4, 121.0, "object 1 x");
    expectRange(y[1], 78.4, 131.4, "object 1 y");
    expectRange(x[2], 15.0, 85.7, "object 2 x");
    expectRange(y[2], 24.5, 96.6, "object 2 y");
    expectRange(z, -319.2, -180.8, "world z");
}

// Angle 2 advances 3 a frame and is back at 0 after 120 frames; angle 1 advances 2 and needs 180;
// since 360 is a multiple of 1, 2 and 3, every angle is 0 again after frame 360.
TEST_F(Animation, AnglesComeBackAfterTheirPeriods) {
    for (int frame = 1; frame <= 360; ++frame) {
        animateObjects(set, angles, settings);
        if (frame == 120) {
            EXPECT_EQ(angles[2], 0);
        }
        if (frame == 180) {
            EXPECT_EQ(angles[1], 0);
        }
    }
    EXPECT_EQ(angles, RotationAngles{});
}

TEST_F(Animation, SettingsPlaceTheCubes) {
    settings.rotationSpeeds = {};
    settings.objectZOffset = -300;
    // The screen centre is half the surface size, truncated: 301 / 2 = 150 and 41 / 2 = 20, as the
    // expected values below use.
    settings.surfaceWidth = 301;
    settings.surfaceHeight = 41;
    animateObjects(set, angles, settings);
    // Unturned object 1: vertex 0 is scaled by 3 and moved to (-10, -10, -350).
    const Vertex3D& v = set.objects[1].vertices[0];
    EXPECT_EQ(v.worldX, -40.0);
    EXPECT_EQ(v.worldY, 20.0);
    EXPECT_EQ(v.worldZ, -380.0);
    // The divisor is 256 - (-380) = 636.
    EXPECT_DOUBLE_EQ(v.screenX, 256.0 * -40.0 / 636.0 + 150);
    EXPECT_DOUBLE_EQ(v.screenY, 256.0 * 20.0 / 636.0 + 20);
}

// Speeds at both int32 extremes and around plus and minus 360 must still leave each angle in [0,
// 360) after every frame.
TEST_F(Animation, AnglesStayInOneTurnForAnySpeed) {
    settings.rotationSpeeds = {std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::min(),
                               -1,
                               359,
                               360,
                               361,
                               -359,
                               -360,
                               -361};
    for (int frame = 0; frame < 5; ++frame) {
        animateObjects(set, angles, settings);
        for (std::int32_t angle : angles) {
            EXPECT_GE(angle, 0);
            EXPECT_LT(angle, 360);
        }
    }
    // Speed -1 gives -5 after five frames, wrapped to 355; speed 361 gives 1805, and 1805 - 5 *
    // 360 = 5.
    EXPECT_EQ(angles[2], 355);
    EXPECT_EQ(angles[5], 5);
}

// The text holds two one-vertex objects with no polygons, and the leading count decides whether 0,
// 1 or 2 of them are read; animation still advances all nine angles when fewer objects exist.
TEST(AnimationOfSmallSets, TouchesOnlyObjectsThatExist) {
    buildSineTables();
    for (int objects = 0; objects < 3; ++objects) {
        ObjectSet set;
        std::vector<std::uint8_t> bytes =
            bytesOf(std::to_string(objects) + ", 1, 10,10,10, 0, 1, 1, 5,5,5, 0, 1,");
        DefinitionFile file;
        ASSERT_EQ(set.load(file, bytes), 0);
        RotationAngles angles{};
        animateObjects(set, angles, AnimationSettings{});
        EXPECT_EQ(angles, (RotationAngles{1, 2, 3, 1, 3, 2, 3, 2, 1}));
        ASSERT_EQ(set.objects.size(), static_cast<std::size_t>(objects));
        for (const Object3D& object : set.objects)
            EXPECT_NE(object.vertices[0].screenX, 0.0);
    }
}

TEST(Projection, PointsAtOrBehindTheEyeHaveNoPicture) {
    // Vertex z values 255, 256, 300 and -10 put the points just in front of, at, behind and well
    // in front of the eye at 256.
    std::vector<std::uint8_t> bytes = bytesOf("1, 4, 0,0,255, 8,0,256, 0,8,300, 8,8,-10, 0, 0,");
    ObjectSet set;
    DefinitionFile file;
    ASSERT_EQ(set.load(file, bytes), 0);
    Object3D& object = set.objects[0];
    object.transformVertices();
    object.project(256.0f, 100, 110);
    // z = 255 gives a divisor of 256 - 255 = 1, so x = 0 lands exactly on the centre; the divisors
    // 0 and -44 of the next two vertices give NaN instead of a picture.
    EXPECT_EQ(object.vertices[0].screenX, 100.0);
    EXPECT_EQ(object.vertices[0].screenY, 110.0);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(std::isnan(object.vertices[i].screenX)) << "vertex " << i;
        EXPECT_TRUE(std::isnan(object.vertices[i].screenY)) << "vertex " << i;
    }
    EXPECT_DOUBLE_EQ(object.vertices[3].screenX, 256.0 * 8.0 / 266.0 + 100);
}

TEST(Projection, CubesBehindTheEyeDrawNothing) {
    buildSineTables();
    ObjectSet set;
    loadShippedObjects(set);
    RotationAngles angles{};
    AnimationSettings settings;
    // The test expects this offset to leave nothing at all on the 200 x 220 buffer of two bytes
    // per pixel.
    settings.objectZOffset = 600;
    animateObjects(set, angles, settings);
    std::vector<std::uint8_t> pixels(200 * 220 * 2, 0);
    set.draw(pixels.data(), 200, 220);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<std::ptrdiff_t>(pixels.size()));
}

} // namespace
