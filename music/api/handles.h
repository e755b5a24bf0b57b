// The library's one handle registry: the handles the C interface gives out for modules, players and
// devices are a slot and a generation, never addresses, so a freed handle (or any value the library
// did not give out) is refused, also once its slot serves a later object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "music/module/module.h"
#include "music/player/player.h"

struct Device;

enum class HandleKind : std::uint8_t { Module = 1, Player = 2, Device = 3 };

// What a module handle holds: the module and how many players play it.
struct ModuleObject {
    std::unique_ptr<Module> module;
    std::atomic<std::int32_t> players{0};
};

// A device handle's object; defined by the device library.
struct DeviceObject;

// What a player handle holds: the player, its module (kept while the player lives) and the device it
// was last attached to.
struct PlayerObject {
    explicit PlayerObject(std::shared_ptr<ModuleObject> owner) : module(std::move(owner)) {
        ++module->players;
    }
    // A player that goes leaves its device first: the device's thread must not render it any more.
    ~PlayerObject() {
        if (player) leaveDevice(*player);
        --module->players;
    }
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    std::shared_ptr<ModuleObject> module;
    std::unique_ptr<Player> player;
    std::mutex deviceMutex;
    std::shared_ptr<DeviceObject> device;
};

// Registers the object and gives out its handle; 0 when the registry is full or memory runs out.
std::uintptr_t registerHandle(HandleKind kind, std::shared_ptr<void> object);

// The live object of a handle of that kind, or none.
std::shared_ptr<void> findHandle(std::uintptr_t handle, HandleKind kind);

// Takes the handle out of the registry when `mayRelease` says yes for its object; the object goes
// once the last caller using it is done. False when the handle is not live (or mayRelease refused,
// which *refused then tells).
bool releaseHandle(std::uintptr_t handle, HandleKind kind, bool (*mayRelease)(const void* object),
                   bool* refused);

// Why the last device open failed, in the audio system's words ("" when it gave none).
void setDeviceErrorText(const std::string& text);
const char* deviceErrorText();

template <typename T> std::shared_ptr<T> findObject(const void* handle, HandleKind kind) {
    return std::static_pointer_cast<T>(findHandle(reinterpret_cast<std::uintptr_t>(handle), kind));
}
