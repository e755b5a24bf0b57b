// The device's C interface (include/tarnwick/xm_device.h): an output that mixes the players attached
// to it, over the engine's Device.
#include "tarnwick/xm_device.h"

#include <memory>
#include <mutex>
#include <new>

#include "music/api/handles.h"
#include "music/device/device.h"
#include "platform/error.h"

// What a device handle holds.
struct DeviceObject {
    // The handle's shared object owns the device. When the last shared_ptr to it goes, the
    // destructor below closes the device, whether or not txmCloseDevice already did.
    Device device;
    // closeDevice may run twice on one device (once in txmCloseDevice and again here); the
    // engine's closeDevice is documented as harmless when nothing is open.
    ~DeviceObject() { closeDevice(device); }
};

namespace {

// Used when options are null or give 0: at 20 ms per block this is a 20-block ring.
constexpr std::int32_t defaultRingMilliseconds = 400;
// Bounds in milliseconds, which must also be a whole number of blocks. At 20 ms per block, 40
// becomes 2 blocks and 1000 becomes 50, the same limits openDevice checks in blocks.
constexpr std::int32_t lowestRingMilliseconds = 40;
constexpr std::int32_t highestRingMilliseconds = 1000;

// Callers turn a null result into TxmErrorArgument.
std::shared_ptr<DeviceObject> deviceOf(const TxmDevice* handle) {
    return findObject<DeviceObject>(handle, HandleKind::Device);
}

} // namespace

extern "C" {

// A zeroed options struct and null options open alike. For example, 100 ms passes (100 % 20 is 0)
// and opens 5 blocks, while 50 ms is refused before anything is opened.
TxmResult txmOpenDevice(std::int32_t rate, const TxmDeviceOptions* options, TxmDevice** device) {
    if (!device) return TxmErrorArgument;
    *device = nullptr;
    const std::int32_t milliseconds =
        options && options->ringMilliseconds != 0 ? options->ringMilliseconds : defaultRingMilliseconds;
    if (rate < lowestOutputRate || rate > highestOutputRate || milliseconds < lowestRingMilliseconds ||
        milliseconds > highestRingMilliseconds || milliseconds % blockMilliseconds != 0) {
        return TxmErrorArgument;
    }
    const bool silent = options && options->silent != 0;
    try {
        auto object = std::make_shared<DeviceObject>();
        // Cleared first, so the text saved on failure comes from this attempt alone.
        platform::setLastError({});
        if (!openDevice(object->device, rate,
                        silent ? platform::WaveOutBackend::Silent : platform::WaveOutBackend::Device,
                        milliseconds / blockMilliseconds)) {
            // Kept for txmDeviceErrorText.
            setDeviceErrorText(platform::lastError());
            return TxmErrorDevice;
        }
        const std::uintptr_t handle = registerHandle(HandleKind::Device, std::move(object));
        // A zero handle from registration is reported as a memory failure.
        if (handle == 0) return TxmErrorMemory;
        *device = reinterpret_cast<TxmDevice*>(handle);
        return TxmOk;
    } catch (const std::bad_alloc&) {
        return TxmErrorMemory;
    }
}

const char* txmDeviceErrorText(void) {
    return deviceErrorText();
}

TxmResult txmCloseDevice(TxmDevice* device) {
    const std::shared_ptr<DeviceObject> object = deviceOf(device);
    if (!object ||
        !releaseHandle(reinterpret_cast<std::uintptr_t>(device), HandleKind::Device, nullptr, nullptr)) {
        return TxmErrorArgument;
    }
    // Stops the thread and detaches every player now, even while a player's own reference keeps
    // the object alive.
    closeDevice(object->device);
    return TxmOk;
}

TxmResult txmAttachPlayer(TxmDevice* device, TxmPlayer* player) {
    const std::shared_ptr<DeviceObject> out = deviceOf(device);
    const std::shared_ptr<PlayerObject> in = findObject<PlayerObject>(player, HandleKind::Player);
    if (!out || !in) return TxmErrorArgument;
    // The device mixes player frames at its own rate, so the rates must be equal.
    if (in->player->rate != out->device.outputRate) return TxmErrorArgument;
    // Taken before attachPlayer takes the device's blockMutex and then the player's mutex. It is
    // held so that attaching and setting in->device happen together.
    std::lock_guard lock(in->deviceMutex);
    if (!attachPlayer(out->device, *in->player)) return TxmErrorState;
    // Kept while the player lives, so that the player can always leave it.
    in->device = out;
    return TxmOk;
}

TxmResult txmDetachPlayer(TxmDevice* device, TxmPlayer* player) {
    const std::shared_ptr<DeviceObject> out = deviceOf(device);
    const std::shared_ptr<PlayerObject> in = findObject<PlayerObject>(player, HandleKind::Player);
    if (!out || !in) return TxmErrorArgument;
    // Fails with TxmErrorState when the player is not on this device.
    return detachPlayer(out->device, *in->player) ? TxmOk : TxmErrorState;
}

TxmResult txmSetDevicePaused(TxmDevice* device, std::int32_t paused) {
    const std::shared_ptr<DeviceObject> object = deviceOf(device);
    if (!object) return TxmErrorArgument;
    // The ring stands still with the wave-out, so the audio thread refills nothing until it moves on.
    std::lock_guard lock(object->device.blockMutex);
    platform::waveOutPause(object->device.waveOut, paused != 0);
    return TxmOk;
}

TxmResult txmGetDeviceStatus(TxmDevice* device) {
    const std::shared_ptr<DeviceObject> object = deviceOf(device);
    if (!object) return TxmErrorArgument;
    // A lost device keeps its handle; only this status call reports TxmErrorDevice.
    return deviceLost(object->device) ? TxmErrorDevice : TxmOk;
}

} // extern "C"
