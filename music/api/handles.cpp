// The handle registry: slots with generations behind one lock.
#include "music/api/handles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

namespace {

// A handle is (generation << slotBits | slot) << kindBits | kind; kind is never 0, so neither is a handle.
constexpr unsigned kindBits = 2;
constexpr unsigned slotBits = 20;
constexpr unsigned generationBits = sizeof(std::uintptr_t) * 8 - kindBits - slotBits;
constexpr std::uintptr_t maxSlots = std::uintptr_t{1} << slotBits;
constexpr std::uintptr_t lastGeneration = (std::uintptr_t{1} << generationBits) - 1;

struct Slot {
    std::uintptr_t generation = 0;
    HandleKind kind = HandleKind::Module;
    std::shared_ptr<void> object; // none while the slot is free
};

struct Registry {
    std::mutex mutex;
    std::array<char, 256> deviceError{};
    std::vector<Slot> slots;
    // Free slots, oldest first: a slot comes round again as late as possible. A slot whose
    // generation has run out is never used again, so its old handles stay refused.
    std::deque<std::uint32_t> freeSlots;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

struct Decoded {
    std::size_t slot;
    std::uintptr_t generation;
    HandleKind kind;
};

Decoded decode(std::uintptr_t handle) {
    return {static_cast<std::size_t>((handle >> kindBits) & (maxSlots - 1)), handle >> (kindBits + slotBits),
            static_cast<HandleKind>(handle & ((1u << kindBits) - 1))};
}

// The live slot of a handle. Hold the registry's mutex.
Slot* liveSlot(Registry& r, std::uintptr_t handle, HandleKind kind) {
    const Decoded d = decode(handle);
    if (d.kind != kind || d.slot >= r.slots.size()) return nullptr;
    Slot& slot = r.slots[d.slot];
    return slot.object && slot.kind == kind && slot.generation == d.generation ? &slot : nullptr;
}

} // namespace

std::uintptr_t registerHandle(HandleKind kind, std::shared_ptr<void> object) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    try {
        std::size_t index = 0;
        if (!r.freeSlots.empty()) {
            index = r.freeSlots.front();
            r.freeSlots.pop_front();
        } else {
            if (r.slots.size() >= maxSlots) return 0;
            r.slots.emplace_back();
            index = r.slots.size() - 1;
        }
        Slot& slot = r.slots[index];
        ++slot.generation;
        slot.kind = kind;
        slot.object = std::move(object);
        return ((slot.generation << slotBits | index) << kindBits) | static_cast<std::uintptr_t>(kind);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::shared_ptr<void> findHandle(std::uintptr_t handle, HandleKind kind) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const Slot* slot = liveSlot(r, handle, kind);
    return slot ? slot->object : nullptr;
}

bool releaseHandle(std::uintptr_t handle, HandleKind kind, bool (*mayRelease)(const void* object),
                   bool* refused) {
    Registry& r = registry();
    std::shared_ptr<void> object;
    {
        std::lock_guard lock(r.mutex);
        Slot* slot = liveSlot(r, handle, kind);
        if (!slot) return false;
        if (mayRelease && !mayRelease(slot->object.get())) {
            if (refused) *refused = true;
            return false;
        }
        object = std::move(slot->object);
        slot->object.reset();
        const auto index = static_cast<std::uint32_t>(decode(handle).slot);
        if (slot->generation < lastGeneration) {
            try {
                r.freeSlots.push_back(index);
            } catch (const std::bad_alloc&) {
                // The slot is not used again; its handles stay refused all the same.
            }
        }
    }
    // The object goes here, outside the lock, unless a call still uses it.
    return true;
}

void setDeviceErrorText(const std::string& text) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::size_t n = std::min(text.size(), r.deviceError.size() - 1);
    std::memcpy(r.deviceError.data(), text.data(), n);
    r.deviceError[n] = '\0';
}

const char* deviceErrorText() {
    return registry().deviceError.data();
}
