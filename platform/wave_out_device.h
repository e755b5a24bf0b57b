// The one call each backend gives the shared wave-out code: opening the system's own sound device.
#pragma once

#include <cstdint>

#include "platform/wave_out.h"

namespace platform {

// Opens the system's device at the rate for 16-bit stereo; on failure sets the last error and returns false.
bool waveOutOpenDevice(WaveOut& device, std::int32_t rate);

} // namespace platform
