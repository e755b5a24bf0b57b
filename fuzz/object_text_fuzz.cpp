// Fuzz target: object definition text loaded as a set, spun for a few frames and drawn into the object
// surface.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vector/animation.h"
#include "vector/definition_file.h"
#include "vector/object_set.h"
#include "vector/transforms.h"

namespace {

constexpr int animatedFrames = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buildSineTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DefinitionFile definitionFile;
    ObjectSet objectSet;
    // A set that fails half-way keeps the objects read before the fault, so it is drawn either way.
    objectSet.load(definitionFile, std::span<const std::uint8_t>(data, size));
    const AnimationSettings settings;
    RotationAngles angles{};
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(settings.surfaceWidth) *
                                      settings.surfaceHeight);
    for (int frame = 0; frame < animatedFrames; ++frame) {
        animateObjects(objectSet, angles, settings);
        objectSet.draw(reinterpret_cast<std::uint8_t*>(pixels.data()), settings.surfaceWidth,
                       settings.surfaceHeight);
    }
    return 0;
}
