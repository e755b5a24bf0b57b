// What every wave-out backend shares: opening with its checks, and taking bytes off the looping ring as they
// are played.
#include "platform/wave_out.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/wave_out_device.h"

namespace platform {

bool waveOutOpen(WaveOut& device, WaveOutBackend backend, std::int32_t rate) {
    waveOutClose(device);
    if (rate <= 0) {
        setLastError("a wave-out device needs a rate above 0, not " + std::to_string(rate));
        return false;
    }
    device.backend = backend;
    device.rate = rate;
    if (backend == WaveOutBackend::Device && !waveOutOpenDevice(device, rate)) {
        return false;
    }
    device.open = true;
    return true;
}

void waveOutConsume(WaveOut& device, std::uint8_t* destination, std::uint32_t bytes) {
    std::uint64_t position = device.playedBytes;
    if (destination && device.ringBytes == 0) {
        std::memset(destination, 0, bytes);
    } else if (destination) {
        std::uint32_t copied = 0;
        while (copied < bytes) {
            const auto offset = static_cast<std::uint32_t>(position % device.ringBytes);
            const std::uint32_t n = std::min(bytes - copied, device.ringBytes - offset);
            std::memcpy(destination + copied, device.ring + offset, n);
            copied += n;
            position += n;
        }
    }
    device.playedBytes.fetch_add(bytes);
}

void waveOutAdvance(WaveOut& device, std::uint32_t bytes, std::uint8_t* played) {
    if (device.backend == WaveOutBackend::Offline && device.playing) {
        waveOutConsume(device, played, bytes);
    }
}

} // namespace platform
