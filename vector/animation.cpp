// Placement, spin and projection of the animated cubes, one frame at a time.
#include "vector/animation.h"

#include <algorithm>

namespace {

// Holds the scale and x, y offset of one animated object, matched to objects by index.
struct Placement {
    float scale;
    float tx;
    float ty;
};

constexpr std::array<Placement, animatedObjectCount> placements{{
    {2.0f, -33.0f, -162.0f},
    {3.0f, -10.0f, -10.0f},
    {4.0f, -95.0f, -96.0f},
}};

// Every cube sits this far behind the object plane.
constexpr std::int32_t depthBehindPlane = 50;

constexpr float focalLength = 256.0f;

// (angle + speed) modulo 360, without overflow for any speed.
std::int32_t advanceAngle(std::int32_t angle, std::int32_t speed) {
    // The sum is taken in 64 bits so that angle plus speed cannot overflow. Since % keeps the
    // dividend's sign, a sum of -30 stays -30 and then becomes 330.
    std::int64_t sum = (static_cast<std::int64_t>(angle) + speed) % 360;
    return static_cast<std::int32_t>(sum < 0 ? sum + 360 : sum);
}

} // namespace

void animateObjects(ObjectSet& objectSet, RotationAngles& rotationAngles, const AnimationSettings& settings) {
    for (std::size_t i = 0; i < rotationAngles.size(); ++i) {
        rotationAngles[i] = advanceAngle(rotationAngles[i], settings.rotationSpeeds[i]);
    }
    // The subtraction is done in 64 bits before conversion to float; the default offset -200 gives
    // tz = -250.
    float tz = static_cast<float>(static_cast<std::int64_t>(settings.objectZOffset) - depthBehindPlane);
    std::int32_t centreX = settings.surfaceWidth / 2;
    std::int32_t centreY = settings.surfaceHeight / 2;
    // Only objects that both exist and have a placement are moved; others are left untouched.
    std::size_t animated = std::min(objectSet.objects.size(), placements.size());
    for (std::size_t i = 0; i < animated; ++i) {
        Object3D& object = objectSet.objects[i];
        const Placement& placement = placements[i];
        object.scale(placement.scale);
        object.translate(placement.tx, placement.ty, tz);
        // Object i uses angles 3i, 3i+1 and 3i+2, so object 2 reads angles 6 to 8.
        object.rotate(rotationAngles[3 * i], rotationAngles[3 * i + 1], rotationAngles[3 * i + 2]);
        // This applies the transform built up by the calls above to every vertex and then resets
        // it, so each frame starts afresh. It must come before project, which reads the resulting
        // world coordinates.
        object.transformVertices();
        object.project(focalLength, centreX, centreY);
    }
}
