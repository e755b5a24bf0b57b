// Loading objects from the definition text, and moving and projecting their vertices.
#include "vector/object_set.h"

#include <limits>
#include <new>

namespace {

bool inRange(std::int32_t value, std::int32_t limit) {
    return value >= 0 && value <= limit;
}

// Distance of the eye in front of the origin, whatever the focal length.
constexpr double eyeDistance = 256.0;

} // namespace

int Object3D::load(DefinitionFile& definitionFile) {
    // Built aside and moved in whole, so a rejected block leaves this object empty, never half-read.
    Object3D loaded;
    std::int32_t newVertexCount = definitionFile.readInt();
    if (!inRange(newVertexCount, maxVertices)) return -1;
    loaded.vertices.resize(static_cast<std::size_t>(newVertexCount));
    loaded.vertexCount = newVertexCount;
    for (Vertex3D& vertex : loaded.vertices) {
        vertex.localX = definitionFile.readInt();
        vertex.localY = definitionFile.readInt();
        vertex.localZ = definitionFile.readInt();
        vertex.localW = 1.0;
    }

    std::int32_t newPolygonCount = definitionFile.readInt();
    if (!inRange(newPolygonCount, maxPolygons)) return -1;
    loaded.polygons.resize(static_cast<std::size_t>(newPolygonCount));
    loaded.polygonCount = newPolygonCount;
    std::int32_t cornersLeft = maxCornersPerObject;
    for (Polygon3D& polygon : loaded.polygons) {
        std::int32_t cornerCount = definitionFile.readInt();
        if (!inRange(cornerCount, newVertexCount) || cornerCount > cornersLeft) return -1;
        cornersLeft -= cornerCount;
        polygon.corners.reserve(static_cast<std::size_t>(cornerCount));
        for (std::int32_t k = 0; k < cornerCount; ++k) {
            std::int32_t index = definitionFile.readInt();
            if (index < 0 || index >= newVertexCount) return -1;
            polygon.corners.push_back(&loaded.vertices[static_cast<std::size_t>(index)]);
        }
        polygon.cornerCount = cornerCount;
        polygon.colour = static_cast<std::uint8_t>(definitionFile.readInt());
    }
    loaded.backfaceRemoval = definitionFile.readInt();

    // Moving the vectors keeps their storage, so the corner pointers stay valid.
    vertices = std::move(loaded.vertices);
    vertexCount = loaded.vertexCount;
    polygons = std::move(loaded.polygons);
    polygonCount = loaded.polygonCount;
    backfaceRemoval = loaded.backfaceRemoval;
    return 0;
}

int ObjectSet::load(DefinitionFile& definitionFile, std::span<const std::uint8_t> resource) {
    if (definitionFile.open(resource) == 0) return -1;
    objects.clear();
    count = 0;
    std::int32_t newCount = definitionFile.readInt();
    if (!inRange(newCount, maxObjects)) return -1;
    try {
        objects.resize(static_cast<std::size_t>(newCount));
        count = newCount;
        for (Object3D& object : objects) {
            if (object.load(definitionFile) != 0) return -1;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

void Object3D::transformVertices() {
    for (Vertex3D& vertex : vertices)
        transform.apply(vertex);
    transform.reset();
}

void Object3D::project(float focalLength, std::int32_t centreX, std::int32_t centreY) {
    for (Vertex3D& vertex : vertices) {
        double depth = eyeDistance - vertex.worldZ;
        if (!(depth > 0.0)) {
            // At or behind the eye there is no picture of the point; drawing skips its polygons.
            vertex.screenX = std::numeric_limits<double>::quiet_NaN();
            vertex.screenY = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        vertex.screenX = focalLength * vertex.worldX / depth + centreX;
        vertex.screenY = focalLength * vertex.worldY / depth + centreY;
    }
}
