// Fuzz target: bitmap bytes served as a resource and loaded into surfaces, at their own size and stretched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/offscreen_surface.h"
#include "platform/graphics_device.h"
#include "platform/resources.h"

namespace {

constexpr int fuzzedBitmapId = 101;
constexpr std::size_t descriptionBytes = 10;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Input that does not start with "BM" describes a bitmap instead: header fields from its first bytes, palette
// and pixels from the rest. Most of those headers pass our checks, so the runs reach the decoder, the format
// conversion and the stretch with odd depths, compressions, sizes and row orders.
std::vector<std::uint8_t> describedBitmap(const std::uint8_t* data, std::size_t size) {
    constexpr std::array<std::uint16_t, 6> depths{1, 4, 8, 16, 24, 32};
    constexpr std::array<std::uint32_t, 4> infoSizes{40, 12, 108, 124};
    const std::uint32_t width = 1 + (data[0] | data[1] << 8) % 300;
    const std::uint32_t height = 1 + (data[2] | data[3] << 8) % 300;
    const bool topDown = (data[4] & 1) != 0;
    const std::uint16_t depth = depths[data[5] % depths.size()];
    const std::uint32_t compression = data[6] % 4; // none, 8-bit runs, 4-bit runs, bit fields
    const std::uint32_t coloursUsed = data[7];
    const std::uint32_t infoSize = infoSizes[data[8] % infoSizes.size()];
    const std::uint32_t gap = data[9] % 8; // bytes between the headers and the pixels
    const std::size_t payload = size - descriptionBytes;
    const std::uint32_t pixelOffset = 14 + infoSize + gap;

    std::vector<std::uint8_t> bytes{'B', 'M'};
    put32(bytes, static_cast<std::uint32_t>(pixelOffset + payload));
    put32(bytes, 0);
    put32(bytes, pixelOffset);
    put32(bytes, infoSize);
    if (infoSize == 12) {
        put16(bytes, width);
        put16(bytes, height);
        put16(bytes, 1);
        put16(bytes, depth);
    } else {
        put32(bytes, width);
        put32(bytes, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height);
        put16(bytes, 1);
        put16(bytes, depth);
        put32(bytes, compression);
        put32(bytes, static_cast<std::uint32_t>(payload));
        put32(bytes, 2835);
        put32(bytes, 2835);
        put32(bytes, coloursUsed);
        put32(bytes, 0);
        bytes.resize(14 + infoSize, 0); // the masks and colour space of the larger headers stay zero
    }
    bytes.resize(pixelOffset, 0);
    bytes.insert(bytes.end(), data + descriptionBytes, data + size);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (size >= descriptionBytes && !(data[0] == 'B' && data[1] == 'M')) {
        bytes = describedBitmap(data, size);
    } else {
        bytes.assign(data, data + size);
    }
    const std::size_t bitmapSize = bytes.size();
    const platform::EmbeddedResource table[] = {
        {platform::ResourceKind::Bitmap, fuzzedBitmapId, "", "", bytes.data(), &bitmapSize},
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
