// The wave-out device on Windows: one looping header over the caller's ring, the position from
// waveOutGetPosition, waveOutPause and waveOutRestart; the timer at 1 ms while a live device is open.
#include "platform/wave_out.h"
#include "platform/wave_out_device.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/error.h"

namespace platform {
namespace {

static_assert(sizeof(WAVEHDR) <= sizeof(WaveOut::header), "WaveOut::header holds a WAVEHDR");

constexpr std::uint32_t bytesPerFrame = 4;

WAVEHDR& headerOf(WaveOut& device) {
    return *reinterpret_cast<WAVEHDR*>(device.header.data());
}

HWAVEOUT handleOf(const WaveOut& device) {
    return static_cast<HWAVEOUT>(device.waveOutHandle);
}

// What wave-out answers once the device is unplugged or its driver went away, where an open one would work.
bool meansDeviceGone(MMRESULT result) {
    return result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID || result == MMSYSERR_INVALHANDLE;
}

} // namespace

bool waveOutOpenDevice(WaveOut& device, std::int32_t rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate) * bytesPerFrame;
    format.nBlockAlign = bytesPerFrame;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    HWAVEOUT handle = nullptr;
    const MMRESULT result = ::waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        char reason[MAXERRORLENGTH] = {};
        waveOutGetErrorTextA(result, reason, sizeof reason);
        setLastError(std::string("cannot open the wave-out device (") + reason + ")");
        return false;
    }
    device.waveOutHandle = handle;
    return true;
}

void waveOutRaiseTimerResolution(WaveOut& device) {
    device.timerRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
}

void waveOutPlayDevice(WaveOut& device) {
    {
        const std::lock_guard<std::mutex> hold(device.devicePositionLock);
        device.devicePosition = WidenedPosition{};
    }
    if (!device.playing) {
        return;
    }
    // One buffer, first and last of a loop the device repeats without being handed it again.
    WAVEHDR& header = headerOf(device);
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(device.ring));
    header.dwBufferLength = device.ringBytes;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFF;
    MMRESULT result = waveOutPrepareHeader(handleOf(device), &header, sizeof header);
    if (result == MMSYSERR_NOERROR) result = waveOutWrite(handleOf(device), &header, sizeof header);
    if (meansDeviceGone(result)) device.deviceLost = true;
}

std::uint64_t waveOutDevicePosition(const WaveOut& device) {
    // waveOutGetPosition counts the bytes played, so it stands still while the device is paused.
    MMTIME time{};
    time.wType = TIME_BYTES;
    const MMRESULT result = waveOutGetPosition(handleOf(device), &time, sizeof time);
    if (meansDeviceGone(result)) device.deviceLost = true;
    const std::lock_guard<std::mutex> hold(device.devicePositionLock);
    if (result != MMSYSERR_NOERROR || time.wType != TIME_BYTES) return device.devicePosition.position;
    // The device's count is 32 bits and wraps after about nine hours; a stream moved to another device
    // starts it again from 0.
    return widenDevicePosition(device.devicePosition, time.u.cb);
}

void waveOutPauseDevice(WaveOut& device, bool paused) {
    const MMRESULT result = paused ? ::waveOutPause(handleOf(device)) : ::waveOutRestart(handleOf(device));
    if (meansDeviceGone(result)) device.deviceLost = true;
}

bool waveOutLost(const WaveOut& device) {
    return device.open && device.backend == WaveOutBackend::Device && device.deviceLost;
}

void waveOutClose(WaveOut& device) {
    if (device.waveOutHandle != nullptr) {
        HWAVEOUT handle = handleOf(device);
        waveOutReset(handle);
        WAVEHDR& header = headerOf(device);
        if ((header.dwFlags & WHDR_PREPARED) != 0) waveOutUnprepareHeader(handle, &header, sizeof header);
        ::waveOutClose(handle);
        device.waveOutHandle = nullptr;
    }
    if (device.timerRaised) timeEndPeriod(1);
    device.timerRaised = false;
    device.open = false;
    device.deviceLost = false;
    device.playing = false;
    device.paused = false;
    device.ring = nullptr;
    device.ringBytes = 0;
    device.playedBytes = 0;
}

} // namespace platform
