// tarnwick-xm for C++: owning types over the C calls of tarnwick/xm.h and tarnwick/xm_device.h.
// Header-only; errors are the C calls' results, so nothing here throws.
#ifndef TARNWICK_XM_HPP
#define TARNWICK_XM_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tarnwick/xm.h"
#include "tarnwick/xm_device.h"

namespace tarnwick::xm {

// One handle owned: freed with the C call that releases it, moved but never copied.
template <typename Handle, TxmResult (*release)(Handle*)> class Owned {
  public:
    Owned() = default;
    explicit Owned(Handle* handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Releases the handle now; the result of the C call (TxmErrorState for a module whose players live).
    TxmResult reset() {
        const TxmResult result = handle_ ? release(handle_) : TxmOk;
        if (result == TxmOk) {
            handle_ = nullptr;
        }
        return result;
    }

  private:
    Handle* handle_ = nullptr;
};

// A loaded module. Players keep a pointer to it: destroy them first.
class Module : public Owned<TxmModule, txmFreeModule> {
  public:
    using Owned::Owned;

    // Loads a file; on failure the module is empty and `error` (when given) says why.
    static Module load(const std::string& path, std::string* error = nullptr) {
        return loaded([&](TxmModule** module, char* text,
                          std::size_t size) { return txmLoadFile(path.c_str(), module, text, size); },
                      error);
    }
    static Module load(const void* bytes, std::size_t size, std::string* error = nullptr) {
        return loaded(
            [&](TxmModule** module, char* text, std::size_t textSize) {
                return txmLoadMemory(bytes, size, module, text, textSize);
            },
            error);
    }

    TxmModuleInfo info() const {
        TxmModuleInfo result{};
        txmGetModuleInfo(get(), &result);
        return result;
    }
    // Frames of `loops` passes at `rate`; -1 when the module is empty or the values are out of range.
    std::int64_t length(std::int32_t rate, std::int32_t loops = 1) const {
        std::int64_t frames = -1;
        return txmGetLength(get(), rate, loops, &frames) == TxmOk ? frames : -1;
    }
    std::int32_t warningCount() const { return txmWarningCount(get()); }
    std::string warning(std::int32_t index) const {
        const char* text = txmWarningText(get(), index, nullptr);
        return text ? text : "";
    }

  private:
    template <typename Load> static Module loaded(Load load, std::string* error) {
        TxmModule* module = nullptr;
        char text[256] = "";
        if (load(&module, text, sizeof text) != TxmOk && error) {
            *error = text;
        }
        return Module(module);
    }
};

// One playback of a module.
class Player : public Owned<TxmPlayer, txmFreePlayer> {
  public:
    using Owned::Owned;

    // Empty when the module is empty or the rate is out of range.
    static Player create(const Module& module, std::int32_t rate, std::int32_t loops = 1) {
        TxmPlayer* player = nullptr;
        txmCreatePlayer(module.get(), rate, loops, &player);
        return Player(player);
    }

    // Frames written, fewer only at the end, or a negative TxmResult.
    std::int32_t render(std::int16_t* frames, std::int32_t frameCount) {
        return txmRender(get(), frames, frameCount);
    }
    std::int32_t render(float* frames, std::int32_t frameCount) {
        return txmRenderFloat(get(), frames, frameCount);
    }
    TxmResult seekFrame(std::int64_t frame) { return txmSeekFrame(get(), frame); }
    TxmResult seekOrder(std::int32_t order) { return txmSeekOrder(get(), order); }
    TxmResult restart() { return txmRestart(get()); }
    TxmPosition position() {
        TxmPosition result{};
        txmGetPosition(get(), &result);
        return result;
    }
    TxmResult setGain(double decibels) { return txmSetGain(get(), decibels); }
    TxmResult setMuted(std::int32_t channel, bool muted) { return txmSetChannelMuted(get(), channel, muted); }
    TxmResult setSolo(std::int32_t channel, bool solo) { return txmSetChannelSolo(get(), channel, solo); }

    TxmResult setInterpolation(TxmInterpolation mode) { return txmSetInterpolation(get(), mode); }
    TxmResult setStereoSeparation(std::int32_t percent) { return txmSetStereoSeparation(get(), percent); }
    TxmResult setTempoFactor(double factor) { return txmSetTempoFactor(get(), factor); }
    TxmResult setPitchCents(std::int32_t cents) { return txmSetPitchCents(get(), cents); }
    // Frames from the start to the end at this player's rate, passes and tempo; -1 for an empty player.
    std::int64_t length() {
        std::int64_t frames = -1;
        return txmGetPlayerLength(get(), &frames) == TxmOk ? frames : -1;
    }

    // A note's id (above 0), or a negative TxmResult; volume and panning -1 take the sample's own.
    std::int32_t playNote(std::int32_t instrument, std::int32_t note, std::int32_t volume = -1,
                          std::int32_t panning = -1) {
        return txmPlayNote(get(), instrument, note, volume, panning);
    }
    TxmResult stopNote(std::int32_t note) { return txmStopNote(get(), note); }
};

// The threaded audio output. Players attached to it must outlive it or be detached first.
class Device : public Owned<TxmDevice, txmCloseDevice> {
  public:
    using Owned::Owned;

    // Empty when no device can be opened; `error` (when given) then holds the system's reason.
    static Device open(std::int32_t rate, const TxmDeviceOptions* options = nullptr,
                       std::string* error = nullptr) {
        TxmDevice* device = nullptr;
        if (txmOpenDevice(rate, options, &device) != TxmOk && error) {
            *error = txmDeviceErrorText();
        }
        return Device(device);
    }

    TxmResult attach(Player& player) { return txmAttachPlayer(get(), player.get()); }
    TxmResult detach(Player& player) { return txmDetachPlayer(get(), player.get()); }
    TxmResult setPaused(bool paused) { return txmSetDevicePaused(get(), paused); }
};

} // namespace tarnwick::xm

#endif
