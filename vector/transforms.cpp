// Matrix products, the elementary matrices of the object transform and the sine tables.
#include "vector/transforms.h"

#include "vector/degree_tables.h"
#include "vector/object_set.h"

// Keeps an object's transform as one running single-precision matrix: scale and translate multiply
// elementary matrices in on the right, rotate multiplies the three axis rotations in on the left,
// and apply maps a vertex's local position through the result. Rotation reads the degree tables,
// so buildSineTables must run before rotate; until then both tables are zero and every rotation
// collapses points. scratch holds the last elementary matrix built.
std::array<float, 360> sinTable{};
std::array<float, 360> cosTable{};

namespace {

// The second modulo brings negatives into range: -90 % 360 is -90, plus 360 gives 270, and 270 %
// 360 stays 270.
std::size_t tableIndex(std::int32_t angle) {
    return static_cast<std::size_t>((angle % 360 + 360) % 360);
}

Matrix4 rotationX(std::int32_t angle) {
    float c = cosTable[tableIndex(angle)];
    float s = sinTable[tableIndex(angle)];
    // With row vectors this gives y' = y c - z s and z' = y s + z c.
    return {{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
}

Matrix4 rotationY(std::int32_t angle) {
    float c = cosTable[tableIndex(angle)];
    float s = sinTable[tableIndex(angle)];
    return {{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
}

Matrix4 rotationZ(std::int32_t angle) {
    float c = cosTable[tableIndex(angle)];
    float s = sinTable[tableIndex(angle)];
    return {{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

} // namespace

void multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.elements[4 * r + k] * b.elements[4 * k + c];
            out.elements[4 * r + c] = sum;
        }
    }
}

void Transform3D::reset() {
    current = Matrix4{};
}

void Transform3D::scale(float s) {
    scratch = Matrix4{{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}};
    Matrix4 product;
    // A separate product is needed because multiply's output must not alias its inputs.
    multiply(product, current, scratch);
    current = product;
}

void Transform3D::translate(float tx, float ty, float tz) {
    scratch = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1}};
    Matrix4 product;
    multiply(product, current, scratch);
    current = product;
}

void Transform3D::rotate(std::int32_t ax, std::int32_t ay, std::int32_t az) {
    Matrix4 afterX;
    Matrix4 afterY;
    scratch = rotationX(ax);
    // Each rotation goes on the left, so a point turns about Z first, then Y, then X, then takes
    // the earlier scale and translation.
    multiply(afterX, scratch, current);
    scratch = rotationY(ay);
    multiply(afterY, scratch, afterX);
    scratch = rotationZ(az);
    multiply(current, scratch, afterY);
}

void Transform3D::apply(Vertex3D& vertex) const {
    const std::array<float, 16>& m = current.elements;
    // Row 3 (m[12] to m[14]) adds the translation; localW is ignored and taken as 1.
    vertex.worldX = vertex.localX * m[0] + vertex.localY * m[4] + vertex.localZ * m[8] + m[12];
    vertex.worldY = vertex.localX * m[1] + vertex.localY * m[5] + vertex.localZ * m[9] + m[13];
    vertex.worldZ = vertex.localX * m[2] + vertex.localY * m[6] + vertex.localZ * m[10] + m[14];
    vertex.worldW = 1.0;
}

void buildSineTables() {
    cosTable = degreeCosines;
    sinTable = degreeSines;
}
