// The sanity check of a BMP file's headers: sizes within our bounds and, for plain rows, all pixel data
// present, so bad bytes fail before a decoder allocates anything.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

bool bitmapHeaderIsSane(std::span<const std::uint8_t> bytes);

} // namespace platform
