// The wave-out device's SDL backend: SDL audio playing the looping ring from its callback.
#include "platform/wave_out.h"
#include "platform/wave_out_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/stop_signal.h"

namespace platform {

namespace {

// SDL's buffer: the largest power of two within 10 ms. Each callback takes a whole buffer from the
// ring, and the block being played is not refilled meanwhile, so a buffer longer than a block (20 ms)
// would read stale sound from a ring of two blocks; a short one also adds little to its latency.
constexpr std::int32_t sdlBufferMilliseconds = 10;

Uint16 sdlBufferFrames(std::int32_t rate) {
    Uint16 frames = 16;
    while (frames * 2 <= rate * sdlBufferMilliseconds / 1000)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

// SDL asks for whatever length it likes; the ring is played from the current position on.
void SDLCALL sdlCallback(void* userdata, Uint8* stream, int length) {
    auto& device = *static_cast<WaveOut*>(userdata);
    if (length <= 0) {
        return;
    }
    if (!device.playing) {
        std::memset(stream, 0, static_cast<std::size_t>(length));
        return;
    }
    waveOutConsume(device, stream, static_cast<std::uint32_t>(length));
}

// The sound libraries under SDL print their own complaints on stderr when there is no device;
// our callers report a failed open in one line of their own, so those are silenced while opening.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved = -1;
};

} // namespace

bool waveOutOpenDevice(WaveOut& device, std::int32_t rate) {
    const QuietStderr quiet;
    keepSdlOffSignals();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        setLastError(SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = sdlBufferFrames(rate);
    wanted.callback = sdlCallback;
    wanted.userdata = &device;
    // No changes allowed: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (id == 0) {
        // Read before the quit, which may overwrite it.
        setLastError(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device.sdlDevice = id;
    device.sdlAudioInitialised = true;
    return true;
}

void waveOutRaiseTimerResolution(WaveOut&) {
    // Linux sleeps as finely as asked.
}

void waveOutPlayDevice(WaveOut& device) {
    // Unpausing takes the device lock, so the callback sees the fields waveOutPlay set.
    SDL_PauseAudioDevice(device.sdlDevice, 0);
}

std::uint64_t waveOutDevicePosition(const WaveOut& device) {
    return device.playedBytes;
}

void waveOutPauseDevice(WaveOut& device, bool paused) {
    // A paused device no longer calls back, so the position, counted there, stands still; SDL plays
    // silence meanwhile.
    SDL_PauseAudioDevice(device.sdlDevice, paused ? 1 : 0);
}

bool waveOutLost(const WaveOut& device) {
    // SDL stops a device it lost and never starts it again; ours is never stopped otherwise while open.
    return device.open && device.sdlDevice != 0 &&
           SDL_GetAudioDeviceStatus(device.sdlDevice) == SDL_AUDIO_STOPPED;
}

void waveOutClose(WaveOut& device) {
    if (device.sdlDevice != 0) {
        // Closing waits for a callback in progress.
        SDL_CloseAudioDevice(device.sdlDevice);
        device.sdlDevice = 0;
    }
    if (device.sdlAudioInitialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device.sdlAudioInitialised = false;
    }
    device.open = false;
    device.playing = false;
    device.paused = false;
    device.ring = nullptr;
    device.ringBytes = 0;
    device.playedBytes = 0;
}

} // namespace platform
