// The wave-out device's browser backend: there is no device to open from here, since the page's sound is
// made by an engine of its own inside the audio worklet; the silent and offline backends work as anywhere.
#include "platform/wave_out.h"
#include "platform/wave_out_device.h"

#include "platform/error.h"

namespace platform {

bool waveOutOpenDevice(WaveOut&, std::int32_t) {
    setLastError("a web page plays its sound from its audio worklet, not from a device opened here");
    return false;
}

// Nothing here sleeps between passes of an audio thread: there is none.
void waveOutRaiseTimerResolution(WaveOut&) {}

void waveOutPlayDevice(WaveOut&) {}

std::uint64_t waveOutDevicePosition(const WaveOut& device) {
    return device.playedBytes;
}

void waveOutPauseDevice(WaveOut&, bool) {}

bool waveOutLost(const WaveOut&) {
    return false;
}

void waveOutClose(WaveOut& device) {
    device.open = false;
    device.playing = false;
    device.paused = false;
    device.ring = nullptr;
    device.ringBytes = 0;
    device.playedBytes = 0;
}

} // namespace platform
