// Tests of the matrices, the object transform and the sine tables.
#include "vector/transforms.h"

#include <gtest/gtest.h>

#include "vector/object_set.h"

namespace {

class Transforms : public ::testing::Test {
  protected:
    void SetUp() override { buildSineTables(); }

    // Sets the local point with w 1 and runs it through apply, so tests can read the world
    // coordinates.
    static Vertex3D moved(const Transform3D& transform, double x, double y, double z) {
        Vertex3D vertex;
        vertex.localX = x;
        vertex.localY = y;
        vertex.localZ = z;
        vertex.localW = 1.0;
        transform.apply(vertex);
        return vertex;
    }
};

TEST_F(Transforms, TablesHoldWholeDegrees) {
    EXPECT_EQ(sinTable[30], 0.5f);
    EXPECT_EQ(cosTable[60], 0.5f);
    EXPECT_EQ(sinTable[90], 1.0f);
    EXPECT_EQ(sinTable[0], 0.0f);
    EXPECT_EQ(cosTable[0], 1.0f);
    EXPECT_EQ(cosTable[180], -1.0f);
    EXPECT_EQ(sinTable[270], -1.0f);
}

TEST_F(Transforms, TablesUseTheShortPi) {
    // 3.1415926535 falls short of pi, so cos 90 stays a little above 0.
    EXPECT_GT(cosTable[90], 4.4e-11f);
    EXPECT_LT(cosTable[90], 4.6e-11f);
}

// The point (1, 0, 0) is doubled to (2, 0, 0), and then the translation (1, 2, 3) is added
// unscaled, which gives (3, 2, 3).
TEST_F(Transforms, ScaleThenTranslateLeavesTheTranslationUnscaled) {
    Transform3D transform;
    transform.reset();
    transform.scale(2.0f);
    transform.translate(1.0f, 2.0f, 3.0f);
    Vertex3D v = moved(transform, 1.0, 0.0, 0.0);
    EXPECT_EQ(v.worldX, 3.0);
    EXPECT_EQ(v.worldY, 2.0);
    EXPECT_EQ(v.worldZ, 3.0);
    EXPECT_EQ(v.worldW, 1.0);
}

// The elements are compared exactly, so a zero rotation must leave the matrix bit for bit as it
// was.
TEST_F(Transforms, RotateByZeroChangesNothing) {
    Transform3D transform;
    transform.scale(1.5f);
    transform.translate(-3.25f, 7.0f, 11.5f);
    Matrix4 before = transform.current;
    transform.rotate(0, 0, 0);
    EXPECT_EQ(transform.current.elements, before.elements);
}

// Although rotate is called last, it turns the point first: 90 degrees about x takes (0, 1, 0) to
// (0, 0, 1), the scale makes it (0, 0, 2), and the translation adds 10 to x.
TEST_F(Transforms, RotationTurnsThePointBeforeItIsScaledAndMoved) {
    Transform3D transform;
    transform.scale(2.0f);
    transform.translate(10.0f, 0.0f, 0.0f);
    transform.rotate(90, 0, 0);
    Vertex3D v = moved(transform, 0.0, 1.0, 0.0);
    EXPECT_NEAR(v.worldX, 10.0, 1e-6);
    EXPECT_NEAR(v.worldY, 0.0, 1e-6);
    EXPECT_NEAR(v.worldZ, 2.0, 1e-6);
}

TEST_F(Transforms, PointTurnsAboutZThenYThenX) {
    Transform3D transform;
    transform.rotate(90, 90, 0);
    // About y first: (1, 0, 0) becomes (0, 0, -1); then about x: (0, 1, 0).
    Vertex3D v = moved(transform, 1.0, 0.0, 0.0);
    EXPECT_NEAR(v.worldX, 0.0, 1e-6);
    EXPECT_NEAR(v.worldY, 1.0, 1e-6);
    EXPECT_NEAR(v.worldZ, 0.0, 1e-6);

    // Starts the second case from the identity, with 90 degrees about z taking (1, 0, 0) to (0, 1,
    // 0).
    transform.reset();
    transform.rotate(0, 0, 90);
    v = moved(transform, 1.0, 0.0, 0.0);
    EXPECT_NEAR(v.worldX, 0.0, 1e-6);
    EXPECT_NEAR(v.worldY, 1.0, 1e-6);
}

// 370 wraps to 10, -90 to 270 and 720 to 0; the exact comparison requires the wrapped angles to
// give identical matrices.
TEST_F(Transforms, AnglesOutsideOneTurnWrap) {
    Transform3D a;
    Transform3D b;
    a.rotate(370, -90, 720);
    b.rotate(10, 270, 0);
    EXPECT_EQ(a.current.elements, b.current.elements);
}

// Matrix4{} stands for the identity here, since reset's result is compared with it.
TEST_F(Transforms, ResetRestoresIdentity) {
    Transform3D transform;
    transform.scale(3.0f);
    transform.rotate(10, 20, 30);
    transform.reset();
    EXPECT_EQ(transform.current.elements, Matrix4{}.elements);
}

// multiply(out, a, b) takes each row of its second argument times each column of its third, so b
// acts as a permutation of a's columns or rows.
TEST(Multiply, RowTimesColumn) {
    Matrix4 a{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    Matrix4 b{{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}};
    Matrix4 out;
    multiply(out, a, b);
    // b moves each column one place to the right, wrapping.
    EXPECT_EQ(out.elements, (std::array<float, 16>{4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15}));
    multiply(out, b, a);
    // From the left, b moves each row up one place, wrapping.
    EXPECT_EQ(out.elements, (std::array<float, 16>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4}));
}

// Elements 3 and 15 are set to 5 and 9, yet worldX stays 2 and worldW becomes 1: apply uses
// neither those elements nor localW, and it writes worldW itself.
TEST(Apply, IgnoresLocalWAndColumnThree) {
    Transform3D transform;
    transform.current.elements[3] = 5.0f;
    transform.current.elements[15] = 9.0f;
    Vertex3D vertex;
    vertex.localX = 2.0;
    vertex.localW = 7.0;
    vertex.worldW = 0.0;
    transform.apply(vertex);
    EXPECT_EQ(vertex.worldX, 2.0);
    EXPECT_EQ(vertex.worldW, 1.0);
}

} // namespace
