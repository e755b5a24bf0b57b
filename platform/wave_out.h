// The wave-out device: plays one ring of 16-bit stereo PCM over and over and reports a 64-bit
// byte position that grows with playback. Three backends: the system's device (SDL audio, or Windows
// wave-out), silent, offline.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace platform {

enum class WaveOutBackend {
    Device, // the default audio device: SDL audio, or Windows wave-out
    Silent, // nothing is heard; the position follows the clock
    Offline // the position moves only through waveOutAdvance
};

// A device's 32-bit byte counter (Windows wave-out's) widened to a 64-bit position that never goes back.
struct WidenedPosition {
    std::uint64_t position = 0;   // bytes played, as we count them
    std::uint32_t lastDevice = 0; // the device's counter when last read
};

// How far below 2^32 and above 0 the counter may be read on either side of a wrap: about two minutes of
// 32 kHz stereo, where the counter is read every few milliseconds.
constexpr std::uint32_t wrapWindowBytes = 1u << 24;

// Moves `widened` on to the device's counter `deviceBytes` and returns its position. A counter that goes
// from near 2^32 to near 0 wrapped, and the bytes across the wrap count; any other decrease (the stream
// restarted on another device, or the counter jittered back) keeps the position where it was and counts on
// from the new value.
std::uint64_t widenDevicePosition(WidenedPosition& widened, std::uint32_t deviceBytes);

struct WaveOut {
    WaveOutBackend backend = WaveOutBackend::Device;
    std::int32_t rate = 0;
    bool open = false;
    const std::uint8_t* ring = nullptr; // the looping buffer, owned by the caller
    std::uint32_t ringBytes = 0;
    // Bytes played since waveOutPlay; written by the SDL callback or waveOutAdvance.
    std::atomic<std::uint64_t> playedBytes{0};
    // Silent backend: the clock at waveOutPlay, and one value the audio thread reads whole: while
    // playing, the nanoseconds spent paused since then (0 or more); while paused, the nanoseconds
    // played before the pause, bitwise inverted (below 0).
    std::chrono::steady_clock::time_point silentStart{};
    std::atomic<std::int64_t> silentClock{0};
    bool playing = false;
    bool paused = false;
#if defined(_WIN32)
    void* waveOutHandle = nullptr;                    // HWAVEOUT
    alignas(8) std::array<std::uint8_t, 48> header{}; // the one looping WAVEHDR
    mutable WidenedPosition devicePosition;           // wave-out counts in 32 bits: widened here
    // The audio thread and the library's callers (the meters of what is heard) both read the position.
    mutable std::mutex devicePositionLock;
    // A wave-out call said the driver or the device is gone: set by the audio thread, read by the main one.
    mutable std::atomic<bool> deviceLost{false};
    bool timerRaised = false; // timeBeginPeriod(1) holds until waveOutClose
#else
    std::uint32_t sdlDevice = 0;
    bool sdlAudioInitialised = false;
#endif
};

// Opens the device for 16-bit stereo at `rate` frames per second; false when it cannot, with the reason
// (the system's own words where it gave some) in lastError().
bool waveOutOpen(WaveOut& device, WaveOutBackend backend, std::int32_t rate);

// Starts looping the ring from its first byte, once after waveOutOpen; the ring must outlive the playing.
void waveOutPlay(WaveOut& device, const std::uint8_t* ring, std::uint32_t ringBytes);

// Bytes played since waveOutPlay, less any paused time; 0 before it.
std::uint64_t waveOutPosition(const WaveOut& device);

// Pauses (true) or resumes (false) a playing device: nothing is heard and the position stands still
// while paused, and playing goes on from the same byte of the ring. The silent backend's clock leaves
// the paused time out. Pausing twice or resuming a device that plays changes nothing; so does either
// on the offline backend, whose position moves only through waveOutAdvance anyway. waveOutPlay and
// waveOutClose leave a device un-paused.
void waveOutPause(WaveOut& device, bool paused);

// Offline backend: moves the position on by `bytes`, copying the bytes passed over into
// `played` when it is given. Nothing on the other backends.
void waveOutAdvance(WaveOut& device, std::uint32_t bytes, std::uint8_t* played);

// Whether the system took the device away while it was open (unplugged, its server gone): nothing is heard
// from then on, though the position goes on. Never on the silent and offline backends.
bool waveOutLost(const WaveOut& device);

// Stops playing and closes; harmless on a device that is not open.
void waveOutClose(WaveOut& device);

// Copies `bytes` bytes of the ring from the current play position on (wrapping around the ring)
// and moves the position on: the one playback step every backend shares.
void waveOutConsume(WaveOut& device, std::uint8_t* destination, std::uint32_t bytes);

} // namespace platform
