// Fuzz target: bitmap bytes served as a resource and loaded into surfaces, at their own size and stretched.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "display/surface.h"
#include "platform/graphics_device.h"
#include "platform/resources.h"

namespace {

constexpr int fuzzedBitmapId = 101;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::EmbeddedResource table[] = {
        {platform::ResourceKind::Bitmap, fuzzedBitmapId, "", "", data, &size},
    };
    platform::setResourceTable(table);
    const BitmapName name{fuzzedBitmapId, {}};
    {
        platform::GraphicsDevice device;
        // Unstretched: a surface of the bitmap's own size.
        OffscreenSurface own;
        own.createFromBitmap(&device, name, CapsSystemMemory);
        // Stretched twice: scaled while drawing over a surface, and scaled while loading.
        OffscreenSurface strip;
        if (strip.create(&device, 97, 31, CapsVideoMemory) != 0) {
            strip.loadBitmap(name, 0, 0);
            strip.loadBitmap(name, 41, 203);
        }
    }
    platform::setResourceTable({});
    return 0;
}
