// The calls each backend gives the shared wave-out code: the system's own sound device.
#pragma once

#include <cstdint>

#include "platform/wave_out.h"

namespace platform {

// Opens the system's device at the rate for 16-bit stereo; on failure sets the last error and returns false.
bool waveOutOpenDevice(WaveOut& device, std::int32_t rate);

// Starts the device on the ring that waveOutPlay has just set, with its counters at 0.
void waveOutPlayDevice(WaveOut& device);

// The bytes the device has played since waveOutPlayDevice.
std::uint64_t waveOutDevicePosition(const WaveOut& device);

// Pauses or resumes the device; it is playing, and not already in that state.
void waveOutPauseDevice(WaveOut& device, bool paused);

} // namespace platform
