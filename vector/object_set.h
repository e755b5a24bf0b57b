// The loaded 3D objects: vertices, polygons, per-object transform, loading, projection and drawing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vector/definition_file.h"
#include "vector/transforms.h"

// Largest counts a definition may give; a count outside 0 to its limit fails the load. They keep a
// damaged definition from asking for gigabytes, and lie far above what any intro object needs.
// A polygon has at most as many corners as its object has vertices, and all polygons of one object
// together at most maxCornersPerObject.
constexpr std::int32_t maxObjects = 64;
constexpr std::int32_t maxVertices = 4096;
constexpr std::int32_t maxPolygons = 4096;
constexpr std::int32_t maxCornersPerObject = 16384;

struct Vertex3D {
    double worldX = 0.0;
    double worldY = 0.0;
    double worldZ = 0.0;
    double worldW = 1.0;
    double localX = 0.0;
    double localY = 0.0;
    double localZ = 0.0;
    double localW = 0.0;
    // Projected position in pixels, unrounded; NaN for a point at or behind the eye plane.
    double screenX = 0.0;
    double screenY = 0.0;
};

struct Polygon3D {
    // 1 when the polygon turns its back to the viewer (or has fewer than three corners), else 0.
    int facesAway() const;
    // Fills the outline with the colour byte into a buffer of height rows of rowPixels 16-bit pixels,
    // rows pitch bytes apart (0: packed, 2 x rowPixels). A polygon with a corner outside the buffer
    // is not drawn at all.
    void draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
              std::int64_t pitch = 0) const;

    // Vertices of the same object, in outline order; always exactly cornerCount of them.
    std::vector<const Vertex3D*> corners;
    std::int32_t cornerCount = 0;
    std::uint8_t colour = 0;
};

struct Object3D {
    Object3D() = default;
    // Corners point into this object's own vertices, so an object can move but not be copied.
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;
    Object3D(Object3D&&) = default;
    Object3D& operator=(Object3D&&) = default;

    // Reads one object block; 0, or -1 when a count or index breaks the format's limits, in which
    // case the object is left empty.
    int load(DefinitionFile& definitionFile);

    void scale(float s) { transform.scale(s); }
    void translate(float tx, float ty, float tz) { transform.translate(tx, ty, tz); }
    void rotate(std::int32_t ax, std::int32_t ay, std::int32_t az) { transform.rotate(ax, ay, az); }
    // Applies the transform to every vertex, then resets it.
    void transformVertices();
    // Perspective with the eye 256 units in front of the origin.
    void project(float focalLength, std::int32_t centreX, std::int32_t centreY);

    void draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
              std::int64_t pitch = 0) const;

    std::vector<Vertex3D> vertices;
    std::int32_t vertexCount = 0;
    std::vector<Polygon3D> polygons;
    std::int32_t polygonCount = 0;
    Transform3D transform;
    std::int32_t backfaceRemoval = 0;
};

struct ObjectSet {
    // Reads the whole set from the definition resource's bytes (a span without data: no such resource).
    // 0; or -1 when the resource is missing (set untouched) or a count or index breaks the format's
    // limits (objects before the bad one stay loaded, the rest stay empty).
    int load(DefinitionFile& definitionFile, std::span<const std::uint8_t> resource);

    void draw(std::uint8_t* buffer, std::int32_t rowPixels, std::int32_t height,
              std::int64_t pitch = 0) const;

    std::vector<Object3D> objects;
    std::int32_t count = 0;
};
