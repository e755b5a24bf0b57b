// The volume column: set volume, volume and panning slides, vibrato and tone portamento.
#include <algorithm>

#include "music/channel.h"
#include "music/effects.h"
#include "music/pitch.h"
#include "music/replay.h"

namespace {

constexpr std::int32_t maxVolume = 64;
// Panning slides of the volume column have no limit of their own; this bound, far outside the
// voice's 0 to 255, only keeps an endless slide from overflowing.
constexpr std::int32_t panningLimit = 1 << 16;

void volumeDown(Channel& channel, std::int32_t amount) {
    channel.volume = std::max(channel.volume - amount, 0);
    channel.updateFlags |= VolumeChanged;
}

void volumeUp(Channel& channel, std::int32_t amount) {
    channel.volume = std::min(channel.volume + amount, maxVolume);
    channel.updateFlags |= VolumeChanged;
}

void slidePanning(Channel& channel, std::int32_t amount) {
    channel.panning = std::clamp(channel.panning + amount, -panningLimit, panningLimit);
    channel.updateFlags |= PanningChanged;
}

} // namespace

void applyVolumeColumn(Channel& channel, std::uint8_t byte) {
    const std::int32_t x = byte & 0x0F;
    if (byte < 0x10) return;
    if (byte <= 0x50) {
        channel.volume = byte - 0x10;
        channel.updateFlags |= VolumeChanged;
        return;
    }
    switch (byte >> 4) {
    case 0x6: // slide down
    case 0x8: // fine slide down
        volumeDown(channel, x);
        break;
    case 0x7: // slide up
    case 0x9: // fine slide up
        volumeUp(channel, x);
        break;
    case 0xA: // vibrato speed
        channel.vibratoSpeed = static_cast<std::uint8_t>(x);
        break;
    case 0xB: // vibrato depth
        channel.vibratoDepth = static_cast<std::uint8_t>(x);
        break;
    case 0xC: // set panning
        channel.panning = 16 * x;
        channel.updateFlags |= PanningChanged;
        break;
    case 0xD: // panning slide left
        slidePanning(channel, -x);
        break;
    case 0xE: // panning slide right
        slidePanning(channel, x);
        break;
    case 0xF: // tone portamento
        if (x != 0) channel.portaSpeed = static_cast<std::uint8_t>(16 * x);
        channel.portaTarget = channel.notePeriod;
        channel.updateFlags &= ~Trigger;
        break;
    default: // 0x51 to 0x5F do nothing
        break;
    }
}

void runVolumeColumn(Channel& channel, std::uint8_t byte) {
    const std::int32_t x = byte & 0x0F;
    switch (byte >> 4) {
    case 0x6: // slide down
        volumeDown(channel, x);
        break;
    case 0x7: // slide up
        volumeUp(channel, x);
        break;
    case 0xB: // vibrato
        channel.vibratoDepth = static_cast<std::uint8_t>(x);
        vibrato(channel);
        advanceVibrato(channel);
        break;
    case 0xD: // panning slide left
        slidePanning(channel, -x);
        break;
    case 0xE: // panning slide right
        slidePanning(channel, x);
        break;
    case 0xF: // tone portamento
        tonePortamento(channel);
        break;
    default: // the set, fine-slide, speed and set-panning commands act on tick 0 only
        break;
    }
}
