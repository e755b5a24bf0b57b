// What every wave-out backend shares: opening with its checks, starting and pausing, the silent backend's
// clock, and taking bytes off the looping ring as they are played.
#include "platform/wave_out.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/wave_out_device.h"

namespace platform {

namespace {

// Each frame of 16-bit stereo is two channels of two bytes, so positions in frames are multiplied
// by this to give bytes.
constexpr std::uint64_t bytesPerFrame = 4;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// The steady clock is used so that a change of the wall clock neither moves nor reverses the
// silent backend's position.
std::int64_t nanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// The silent backend's time played: the clock since waveOutPlay less the paused time, or frozen at
// the pause.
std::int64_t silentNanosecondsPlayed(const WaveOut& device) {
    // The atomic is read once into a local so that both branches use the same value. A negative
    // value means paused: if 3 s were played before the pause, silentClock holds ~3000000000,
    // which is -3000000001, and ~ gives back the 3 s.
    const std::int64_t clock = device.silentClock;
    return clock < 0 ? ~clock : nanosecondsSince(device.silentStart) - clock;
}

} // namespace

bool waveOutOpen(WaveOut& device, WaveOutBackend backend, std::int32_t rate) {
    // Closing first lets a device be opened again without leaking the SDL device or subsystem of
    // an earlier open; a rate of 0 or less fails after that, leaving the device closed.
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
    // The offline backend is not paced by any clock, so it skips the finer timer.
    if (backend != WaveOutBackend::Offline) waveOutRaiseTimerResolution(device);
    device.open = true;
    return true;
}

void waveOutPlay(WaveOut& device, const std::uint8_t* ring, std::uint32_t ringBytes) {
    if (!device.open) {
        return;
    }
    device.ring = ring;
    device.ringBytes = ringBytes;
    device.playedBytes = 0;
    device.silentStart = std::chrono::steady_clock::now();
    device.silentClock = 0;
    device.paused = false;
    // A null or empty ring leaves the device not playing, so the position stays 0 and the SDL
    // callback writes silence.
    device.playing = ring != nullptr && ringBytes != 0;
    if (device.backend == WaveOutBackend::Device) {
        waveOutPlayDevice(device);
    }
}

std::uint64_t waveOutPosition(const WaveOut& device) {
    if (!device.playing) {
        return 0;
    }
    switch (device.backend) {
    case WaveOutBackend::Device:
        return waveOutDevicePosition(device);
    case WaveOutBackend::Silent: {
        // The clamp keeps any negative result out of the unsigned cast. Example: 1.5 s played at
        // 32000 Hz gives 1 × 32000 + 0.5e9 × 32000 / 1e9 = 48000 frames, so 192000 bytes.
        const auto played =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, silentNanosecondsPlayed(device)));
        const auto rate = static_cast<std::uint64_t>(device.rate);
        const auto second = static_cast<std::uint64_t>(nanosecondsPerSecond);
        // Split so that the product cannot overflow however long we run.
        return (played / second * rate + played % second * rate / second) * bytesPerFrame;
    }
    // The offline backend reports playedBytes, which only waveOutAdvance moves.
    case WaveOutBackend::Offline:
        break;
    }
    return device.playedBytes;
}

std::uint64_t widenDevicePosition(WidenedPosition& widened, std::uint32_t deviceBytes) {
    const std::uint32_t last = widened.lastDevice;
    widened.lastDevice = deviceBytes;
    // Example: last = 0xFFFFFF00 and deviceBytes = 0x100 lie within the window on either side of
    // 2^32, so this counts as a wrap and 512 bytes are added. A drop from 1000 to 5 is not a wrap,
    // so nothing is added; lastDevice, already set to 5, is where counting goes on from.
    const bool wrapped = deviceBytes < last && last > ~wrapWindowBytes && deviceBytes < wrapWindowBytes;
    if (deviceBytes >= last || wrapped) {
        // Unsigned: the difference across a wrap is the bytes played from `last` up to 2^32 and on from 0.
        widened.position += static_cast<std::uint32_t>(deviceBytes - last);
    }
    return widened.position;
}

void waveOutPause(WaveOut& device, bool paused) {
    if (!device.playing || device.backend == WaveOutBackend::Offline || device.paused == paused) {
        return;
    }
    if (device.backend == WaveOutBackend::Device) {
        waveOutPauseDevice(device, paused);
    } else if (paused) {
        // Pausing freezes the played time as its inverse, which waveOutPosition then returns
        // unchanged.
        device.silentClock = ~silentNanosecondsPlayed(device);
    } else {
        // Resuming turns the frozen time back into the paused total: with 2 s played and 5 s
        // elapsed since waveOutPlay, silentClock becomes 3 s, and the played time goes on from 2
        // s.
        device.silentClock = nanosecondsSince(device.silentStart) - ~device.silentClock;
    }
    device.paused = paused;
}

// The ring is copied in pieces that stop at its end: for a 1000-byte ring at position 900, 300
// bytes are the 100 from offset 900 and then 200 from offset 0. Without a destination only the
// position moves; an empty ring yields silence but still advances it.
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
    // The position is added to only after the bytes are copied, and atomically, because other
    // threads read it while the SDL callback writes it.
    device.playedBytes.fetch_add(bytes);
}

void waveOutAdvance(WaveOut& device, std::uint32_t bytes, std::uint8_t* played) {
    // Only a playing device on the offline backend moves here; the other backends advance from
    // their own callback or clock.
    if (device.backend == WaveOutBackend::Offline && device.playing) {
        waveOutConsume(device, played, bytes);
    }
}

} // namespace platform
