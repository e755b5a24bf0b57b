// Single-precision 4 x 4 matrices, the object transform and the whole-degree sine and cosine tables.
#pragma once

#include <array>
#include <cstdint>

struct Vertex3D;

// 16 floats, row-major (row r, column c at 4r + c); points are row vectors, p' = p x M.
struct Matrix4 {
    std::array<float, 16> elements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// out = a x b; out must be neither a nor b.
void multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);

// Scale and translation are multiplied in from the right, rotation from the left, so
// reset, scale, translate, rotate spins a point about its own centre and then places it.
struct Transform3D {
    void reset();
    void scale(float s);
    void translate(float tx, float ty, float tz);
    // Whole degrees; any value is taken modulo 360.
    void rotate(std::int32_t ax, std::int32_t ay, std::int32_t az);
    // World position = (local x, y, z, 1) x current, in double precision.
    void apply(Vertex3D& vertex) const;

    Matrix4 current;
    Matrix4 scratch;
};

// Entry i is the sine or cosine of i degrees; filled by buildSineTables.
extern std::array<float, 360> sinTable;
extern std::array<float, 360> cosTable;

void buildSineTables();
