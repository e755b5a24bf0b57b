// The shared empty records and the ownership of a song's channel records.
#include "music/song.h"

#include "music/channel.h"

namespace {

// Built at constant initialisation; every slot points at emptySample, which resolveInstrument
// treats as unmapped.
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

void ChannelArrayDeleter::operator()(Channel* channels) const {
    // The unique_ptr<Channel[]> runs delete[], matching the make_unique<Channel[]> in
    // allocateChannels.
    std::unique_ptr<Channel[]> owner(channels);
}

ChannelArray allocateChannels(std::int32_t count) {
    // Zero or negative counts give an empty array rather than an allocation.
    if (count <= 0) {
        return {};
    }
    return ChannelArray(std::make_unique<Channel[]>(static_cast<std::size_t>(count)).release());
}
