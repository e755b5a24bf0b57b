// The shared empty records, and the samples a module owns.
#include "music/module/module.h"

namespace {

// Every slot points at emptySample; the table is built at compile time so emptyInstrument can be
// constant-initialised.
constexpr std::array<Sample*, maxSamplesPerInstrument> allEmptySlots() {
    std::array<Sample*, maxSamplesPerInstrument> slots{};
    for (Sample*& slot : slots) {
        slot = &emptySample;
    }
    return slots;
}

} // namespace

constinit Sample emptySample{};
constinit const Instrument emptyInstrument{.samples = allEmptySlots()};

Module::~Module() {
    if (!instruments) {
        return;
    }
    for (std::int32_t i = 0; i < instrumentCount; ++i) {
        const Instrument& instrument = instruments[i];
        for (std::int32_t slot = 0; slot < instrument.sampleCount; ++slot) {
            // Slots holding the shared emptySample are skipped, since it is never freed; any other
            // slot below sampleCount is deleted as the unique_ptr leaves scope.
            if (instrument.samples[slot] != &emptySample) {
                std::unique_ptr<Sample> owner(instrument.samples[slot]);
            }
        }
    }
}
