// The calls each backend gives the shared wave-out code: the system's own sound device.
#pragma once

#include <cstdint>

#include "platform/wave_out.h"

namespace platform {

// Opens the system's device at the rate for 16-bit stereo; on failure sets the last error and returns false.
bool waveOutOpenDevice(WaveOut& device, std::int32_t rate);

// Once a device that plays in real time (the system's, or silent) is open: the audio thread sleeps 2 ms
// between its passes, so the system's timer must be that fine (Windows rounds a sleep up to its 15.6 ms tick
// otherwise). waveOutClose undoes it.
void waveOutRaiseTimerResolution(WaveOut& device);

// Starts the device on the ring that waveOutPlay has just set, with its counters at 0.
void waveOutPlayDevice(WaveOut& device);

// The bytes the device has played since waveOutPlayDevice.
std::uint64_t waveOutDevicePosition(const WaveOut& device);

// Pauses or resumes the device; it is playing, and not already in that state.
void waveOutPauseDevice(WaveOut& device, bool paused);

} // namespace platform
