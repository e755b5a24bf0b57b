// The edge-walking filler that draws every visible face into the object surface.
#include "vector/polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One side of the polygon, traced downwards a row at a time with an integer error term.
struct EdgeWalker {
    std::int32_t x = 0;
    std::int64_t offset = 0;
    std::size_t target = 0;
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t sx = 1;
    std::int32_t error = 0;
    std::int32_t count = 0;
    bool xMajor = false;
};

// Stores the colour into one pixel row.
struct RowWriter {
    std::uint8_t* buffer;
    std::uint8_t colour;

    void put(std::int64_t offset) const { buffer[offset] = colour; }
    // Every byte from first to last, both included.
    void span(std::int64_t first, std::int64_t last) const {
        std::memset(buffer + first, colour, static_cast<std::size_t>(last - first + 1));
    }
};

bool insideTarget(const Vertex3D& corner, const PixelTarget& target) {
    // Anything above -1 truncates to 0 or more; NaN fails every test.
    return corner.screenX > -1.0 && corner.screenX < target.rowPixels && corner.screenY > -1.0 &&
           corner.screenY < target.height;
}

std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(value);
}

void aimAt(EdgeWalker& walker, std::span<const Vertex3D* const> corners, std::size_t corner) {
    walker.target = corner;
    walker.targetX = truncated(corners[corner]->screenX);
    walker.targetY = truncated(corners[corner]->screenY);
}

void setUp(EdgeWalker& walker, std::int32_t y, std::int64_t pitch) {
    walker.offset = y * pitch + 2 * static_cast<std::int64_t>(walker.x);
    walker.error = 0;
    walker.dx = std::abs(walker.targetX - walker.x);
    walker.sx = walker.targetX < walker.x ? -1 : 1;
    walker.dy = std::abs(walker.targetY - y);
    walker.xMajor = walker.dx > walker.dy;
    walker.count = walker.xMajor ? walker.dx : walker.dy;
}

// Moves the walker to its position in the current row. An x-major edge stores the low byte of
// every pixel it passes before that position.
void step(EdgeWalker& walker, const RowWriter& row) {
    if (walker.xMajor) {
        if (walker.error < walker.dx) {
            while (walker.count != 0) {
                --walker.count;
                walker.x += walker.sx;
                walker.offset += 2 * walker.sx;
                walker.error += walker.dy;
                if (walker.error >= walker.dx) break;
                row.put(walker.offset);
            }
        }
        walker.error -= walker.dx;
    } else {
        walker.error += walker.dx;
        if (walker.error >= walker.dy) {
            walker.error -= walker.dy;
            walker.x += walker.sx;
            walker.offset += 2 * walker.sx;
        }
        --walker.count;
    }
}

} // namespace

void fillPolygon(std::span<const Vertex3D* const> corners, std::uint8_t colour, const PixelTarget& target) {
    std::size_t n = corners.size();
    if (n < 2) return;
    if (target.buffer == nullptr || target.rowPixels <= 0 || target.height <= 0) return;
    if (target.pitch < 2 * static_cast<std::int64_t>(target.rowPixels)) return;
    for (const Vertex3D* corner : corners) {
        if (!insideTarget(*corner, target)) return;
    }

    // Top corner: the first whose y lies above the truncated y of the best so far.
    std::size_t top = 0;
    std::int32_t y = truncated(corners[0]->screenY);
    for (std::size_t k = 1; k < n; ++k) {
        if (corners[k]->screenY < y) {
            top = k;
            y = truncated(corners[k]->screenY);
        }
    }

    // A walks the corner list backwards, B forwards; both start at the top corner.
    EdgeWalker a;
    EdgeWalker b;
    a.x = b.x = truncated(corners[top]->screenX);
    aimAt(a, corners, top == 0 ? n - 1 : top - 1);
    aimAt(b, corners, top + 1 == n ? 0 : top + 1);

    for (std::int64_t remaining = static_cast<std::int64_t>(n) - 1; remaining > 0;) {
        setUp(a, y, target.pitch);
        setUp(b, y, target.pitch);
        while (a.count != 0 && b.count != 0) {
            // A crossed outline walks on below its lowest corner, each edge further than the last, and
            // rows only go down: past the buffer nothing is left to draw.
            if (y >= target.height) return;
            RowWriter row{target.buffer, colour};
            step(a, row);
            step(b, row);
            row.span(std::min(a.offset, b.offset), std::max(a.offset, b.offset));
            a.offset += target.pitch;
            b.offset += target.pitch;
            ++y;
        }
        // A walker that reached its corner goes on along the next edge from where it stands.
        if (a.count == 0) {
            --remaining;
            aimAt(a, corners, a.target == 0 ? n - 1 : a.target - 1);
        }
        if (b.count == 0) {
            --remaining;
            aimAt(b, corners, b.target + 1 == n ? 0 : b.target + 1);
        }
    }
}

int Polygon3D::facesAway() const {
    // Without three corners there is no facing to tell; such a polygon is not drawn.
    if (corners.size() < 3) return 1;
    double x0 = corners[0]->screenX, y0 = corners[0]->screenY;
    double x1 = corners[1]->screenX, y1 = corners[1]->screenY;
    double x2 = corners[2]->screenX, y2 = corners[2]->screenY;
    double v = (x1 - x2) * (y0 - y2) - (y1 - y2) * (x0 - x2);
    // Truncated toward zero: anything above -1 counts as facing away. NaN (a corner with no
    // picture) does too.
    return std::trunc(v) < 0.0 ? 0 : 1;
}

void Polygon3D::draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
                     std::int64_t pitch) const {
    PixelTarget target{buffer, rowPixels, height,
                       pitch == 0 ? 2 * static_cast<std::int64_t>(rowPixels) : pitch};
    fillPolygon(corners, colour, target);
}

void Object3D::draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
                    std::int64_t pitch) const {
    for (const Polygon3D& polygon : polygons) {
        if (backfaceRemoval == 0 || polygon.facesAway() == 0) polygon.draw(buffer, rowPixels, height, pitch);
    }
}

void ObjectSet::draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
                     std::int64_t pitch) const {
    for (const Object3D& object : objects)
        object.draw(buffer, rowPixels, height, pitch);
}
