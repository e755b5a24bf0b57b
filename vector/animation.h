// The per-frame spin of the three visible cubes.
#pragma once

#include <array>
#include <cstdint>

#include "vector/object_set.h"

// Whole-degree angles, three per animated object (about x, y, z); kept within 0 to 359.
using RotationAngles = std::array<std::int32_t, 9>;

// What the animation takes from the intro's settings; the defaults are the intro's own values.
struct AnimationSettings {
    RotationAngles rotationSpeeds{1, 2, 3, 1, 3, 2, 3, 2, 1};
    std::int32_t objectZOffset = -200;
    std::int32_t surfaceWidth = 200;
    std::int32_t surfaceHeight = 220;
};

// Number of objects that spin; objects behind them are never moved or projected.
constexpr std::int32_t animatedObjectCount = 3;

// Advances the angles by the speeds, then places, spins and projects objects 0 to 2 (those of them
// that exist) onto a surface of the given size.
void animateObjects(ObjectSet& objectSet, RotationAngles& rotationAngles, const AnimationSettings& settings);
