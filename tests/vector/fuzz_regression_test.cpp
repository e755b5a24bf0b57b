// Inputs the fuzzers found, each kept as the smallest case that shows its fault.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vector/object_set.h"

namespace {

// fuzz_object_text: a face whose outline zig-zags between the top and bottom rows crosses itself at every
// corner, and each edge walked on further below the buffer than the last. With 64 corners the fill took
// half a minute of rows that were never drawn and then overflowed its row counter.
TEST(FuzzRegression, ZigZagOutlineStopsWalkingBelowTheBuffer) {
    constexpr std::int32_t width = 16;
    constexpr std::int32_t height = 16;
    constexpr std::int32_t guardRows = 8;
    constexpr std::uint8_t background = 0xA5;
    std::vector<Vertex3D> vertices(64);
    Polygon3D zigZag;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].screenX = static_cast<double>((i * 5) % width);
        vertices[i].screenY = i % 2 == 0 ? 0.0 : height - 1.0;
        zigZag.corners.push_back(&vertices[i]);
    }
    zigZag.cornerCount = static_cast<std::int32_t>(vertices.size());
    zigZag.colour = 0x3C;
    std::vector<std::uint8_t> bytes(2 * width * (height + guardRows), background);

    zigZag.draw(bytes.data(), width, height);

    const auto rowBytes = static_cast<std::ptrdiff_t>(2 * width);
    EXPECT_NE(std::count(bytes.begin(), bytes.begin() + rowBytes, zigZag.colour), 0)
        << "the top row is drawn";
    EXPECT_EQ(std::count(bytes.begin() + height * rowBytes, bytes.end(), background), guardRows * rowBytes)
        << "nothing below the buffer is touched";
}

} // namespace
