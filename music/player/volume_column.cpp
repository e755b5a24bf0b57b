// The volume column: set volume, volume and panning slides, vibrato and tone portamento.
#include "music/player/volume_column.h"

#include <algorithm>

#include "music/module/effect_codes.h"
#include "music/player/channel.h"
#include "music/player/pitch.h"

namespace {

constexpr std::int32_t maxVolume = 64;
// Panning slides of the volume column have no limit of their own; this bound, far outside the
// voice's 0 to 255, only keeps an endless slide from overflowing.
constexpr std::int32_t panningLimit = 1 << 16;

void volumeDown(Channel& channel, std::int32_t amount) {
    // Slides stop at 0 below and at maxVolume above.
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
    // The low nibble is the command's amount; the high nibble below picks the command.
    const std::int32_t x = byte & 0x0F;
    // Bytes under the first set-volume byte, 0 among them, do nothing.
    if (byte < firstSetVolumeByte) return;
    if (byte <= lastSetVolumeByte) {
        // The byte's distance from firstSetVolumeByte is the volume.
        channel.volume = byte - firstSetVolumeByte;
        channel.updateFlags |= VolumeChanged;
        return;
    }
    switch (static_cast<VolumeCommand>(byte >> 4)) {
    case VolumeCommand::SlideDown:
    // Fine slides act only here, once per row; runVolumeColumn repeats just the plain slides on
    // later ticks.
    case VolumeCommand::FineSlideDown:
        volumeDown(channel, x);
        break;
    case VolumeCommand::SlideUp:
    case VolumeCommand::FineSlideUp:
        volumeUp(channel, x);
        break;
    case VolumeCommand::VibratoSpeed:
        channel.vibratoSpeed = static_cast<std::uint8_t>(x);
        break;
    case VolumeCommand::Vibrato:
        channel.vibratoDepth = static_cast<std::uint8_t>(x);
        break;
    case VolumeCommand::SetPanning:
        // x 8 gives 128, the centre; x 15 gives 240, so this command never reaches 255.
        channel.panning = 16 * x;
        channel.updateFlags |= PanningChanged;
        break;
    case VolumeCommand::PanningSlideLeft:
        slidePanning(channel, -x);
        break;
    case VolumeCommand::PanningSlideRight:
        slidePanning(channel, x);
        break;
    case VolumeCommand::TonePortamento:
        // Speed is x times 16, and x 0 keeps the previous speed; the target is the notePeriod the
        // row's note set just before, and dropping Trigger lets the sounding note glide instead of
        // restarting.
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
    switch (static_cast<VolumeCommand>(byte >> 4)) {
    case VolumeCommand::SlideDown:
        volumeDown(channel, x);
        break;
    case VolumeCommand::SlideUp:
        volumeUp(channel, x);
        break;
    case VolumeCommand::Vibrato:
        channel.vibratoDepth = static_cast<std::uint8_t>(x);
        // Depth comes from this byte, speed from an earlier vibrato-speed command; the vibrato is
        // applied, then its position moves on.
        vibrato(channel);
        advanceVibrato(channel);
        break;
    case VolumeCommand::PanningSlideLeft:
        slidePanning(channel, -x);
        break;
    case VolumeCommand::PanningSlideRight:
        slidePanning(channel, x);
        break;
    case VolumeCommand::TonePortamento:
        tonePortamento(channel);
        break;
    default: // the set, fine-slide, speed and set-panning commands act on tick 0 only
        break;
    }
}
