// Channel state: instrument start, envelopes, key-off, fade-out, and the per-tick voice update.
#include "music/player/channel.h"

#include <algorithm>
#include <cstdlib>

#include "music/module/module.h"
#include "music/player/pitch.h"
#include "music/player/player.h"
#include "music/player/voice.h"

namespace {

// Envelope values come from the file as 16-bit numbers; anything above 64 is bounded here so the
// 16.16 arithmetic cannot overflow.
constexpr std::int32_t envelopeTop = 64;

// A point above 64 reads as 64, so a segment's 16.16 values never exceed 64 x 65536 = 4194304.
std::int32_t pointValue(const EnvelopePoint& point) {
    return std::min<std::int32_t>(point.y, envelopeTop);
}

// 16.16 change per tick from point a to point b; 0 for points at the same tick.
std::int32_t segmentStep(const EnvelopePoint& a, const EnvelopePoint& b) {
    // Two points at one tick give no slope instead of dividing by zero.
    if (b.x == a.x) return 0;
    // Division truncates. From (0, 64) to (10, 32) the step is -2097152 / 10 = -209715, and the
    // exact reset at the next point makes up the shortfall.
    return (pointValue(b) * 65536 - pointValue(a) * 65536) / (b.x - a.x);
}

// Keeps a 16.16 envelope value within 0 to 64. A well-formed envelope never leaves the range
// between its points; one whose ticks run backwards would otherwise step on without end.
std::int32_t boundedValue(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{envelopeTop} << 16));
}

std::int32_t boundedPointCount(std::int32_t pointCount) {
    return std::clamp<std::int32_t>(pointCount, 0, maxEnvelopePoints);
}

} // namespace

void triggerInstrument(Channel& channel, const Sample& sample) {
    channel.volume = sample.volume;
    if (!sample.keepsChannelPanning) channel.panning = sample.panning;
    // 64 is full scale in updateVoice's volume product, and 32 is the centre it subtracts for
    // panning, so envelopes that never step leave volume and panning as set.
    channel.volumeEnvelopeState.output = 64;
    channel.volumeEnvelopeState.pointIndex = 0;
    channel.volumeEnvelopeState.tick = 0;
    channel.volumeEnvelopeState.step = 0;
    channel.volumeEnvelopeState.done = 0;
    channel.panningEnvelopeState.output = 32;
    channel.panningEnvelopeState.pointIndex = 0;
    channel.panningEnvelopeState.tick = 0;
    channel.panningEnvelopeState.step = 0;
    channel.panningEnvelopeState.done = 0;
    channel.keyOff = 0;
    channel.fadeoutVolume = fadeoutFull;
    channel.autoVibratoSweep = 0;
    channel.autoVibratoPosition = 0;
    // A waveform nibble of 4 or more keeps the vibrato or tremolo position of the previous note.
    if ((channel.waveControl & 0x0F) < 4) channel.vibratoPosition = 0;
    if ((channel.waveControl >> 4) < 4) channel.tremoloPosition = 0;
    channel.tremorCount = 0;
    channel.updateFlags |= VolumeChanged | PanningChanged;
}

// At the tick of points[pointIndex], the loop, the end and the sustain are checked in that order
// before the next segment starts; between points the value only adds its step. With points (0, 64)
// and (10, 32), tick 0 gives output 64, ticks 1 to 9 fall toward 32, and tick 10 holds 32 and is
// done.
void stepEnvelope(Channel& channel, EnvelopeState& state, const EnvelopePoint* points,
                  std::int32_t pointCount, std::uint8_t type, std::uint8_t sustainPoint,
                  std::uint8_t loopStartPoint, std::uint8_t loopEndPoint, std::uint8_t flag) {
    const std::int32_t count = boundedPointCount(pointCount);
    std::int32_t i = state.pointIndex;
    if (i >= 0 && i < count) {
        if (points[i].x == state.tick) {
            // A loop whose start lies beyond the points is ignored.
            if ((type & EnvelopeLoop) && i == loopEndPoint && loopStartPoint < count) {
                i = loopStartPoint;
                state.pointIndex = i;
                state.tick = points[i].x;
            }
            if (i == count - 1) {
                state.output = pointValue(points[i]);
                state.done = 1;
                channel.updateFlags |= flag;
                return;
            }
            // Returning before tick moves makes the next call find the same point again, so the
            // level holds until keyOff is set.
            if ((type & EnvelopeSustain) && i == sustainPoint && channel.keyOff == 0) {
                state.output = pointValue(points[i]);
                channel.updateFlags |= flag;
                return;
            }
            state.step = segmentStep(points[i], points[i + 1]);
            // Restarting at the point's exact level keeps step truncation from carrying into the
            // next segment.
            state.value = pointValue(points[i]) * 65536;
            state.pointIndex = i + 1;
        } else {
            state.value = boundedValue(std::int64_t{state.value} + state.step);
        }
    }
    state.output = state.value >> 16;
    if (state.tick < INT32_MAX) ++state.tick;
    channel.updateFlags |= flag;
}

// The search stops on the first segment ending at or after position: with points at ticks 0, 10
// and 20, position 15 gives j = 1 and value level1 x 65536 + 5 x step. Past the last point, the
// last level holds. Fewer than two points change nothing, and no update flag is raised here.
void setVolumeEnvelopePosition(Channel& channel, const Instrument& instrument, std::int32_t position) {
    const EnvelopePoint* points = instrument.volumeEnvelope.data();
    const std::int32_t count = boundedPointCount(instrument.volumePointCount);
    if (count < 2) return;
    EnvelopeState& state = channel.volumeEnvelopeState;
    std::int32_t j = 0;
    while (j < count - 1 && position > points[j + 1].x)
        ++j;
    state.pointIndex = j;
    if (j >= count - 1) {
        state.output = pointValue(points[count - 1]);
        state.done = 1;
        return;
    }
    state.done = 0;
    state.tick = position;
    state.step = segmentStep(points[j], points[j + 1]);
    state.value = boundedValue(std::int64_t{pointValue(points[j])} * 65536 +
                               std::int64_t{position - points[j].x} * state.step);
    state.pointIndex = j + 1;
    state.output = state.value >> 16;
}

void keyOffCut(Channel& channel) {
    channel.volumeEnvelopeState.output = 0;
}

void fadeoutStep(Channel& channel, const Instrument& instrument) {
    // A fadeout of 4096 takes 65536 to 0 in 16 ticks; a fadeout of 0 keeps the level but still
    // flags a volume update.
    channel.fadeoutVolume = std::max(channel.fadeoutVolume - instrument.fadeout, 0);
    channel.updateFlags |= VolumeChanged;
}

// The trigger comes first so that volume, panning and frequency reach the restarted voice; the
// stop comes last and overrides them.
void updateVoice(Channel& channel, const Sample& sample, PlayState& play) {
    if (std::int64_t{channel.period} + channel.periodDelta == 0) channel.updateFlags &= ~FrequencyChanged;
    VoicePool& pool = play.voices;
    if (channel.voiceIndex < 0 || channel.voiceIndex >= static_cast<std::int32_t>(pool.voices.size())) return;
    Voice& voice = pool.voices[static_cast<std::size_t>(channel.voiceIndex)];
    const std::uint8_t flags = channel.updateFlags;
    if (flags & Trigger) {
        startVoice(pool, channel.voiceIndex, &sample);
    }
    if (flags & VolumeChanged) {
        // Up to 255 x 64 x 65536 x 64 x 255: well within 64 bits.
        const std::int64_t product = std::int64_t{channel.volume + channel.volumeDelta} *
                                     channel.volumeEnvelopeState.output * channel.fadeoutVolume *
                                     play.globalVolume;
        // At full volume, envelope, fade-out and global volume the product is 2^34, and 2^34 x 255
        // / 2^35 gives 127.
        setVoiceVolume(voice, static_cast<std::int32_t>(product * 255 / (std::int64_t{1} << 35)));
    }
    if (flags & PanningChanged) {
        const std::int32_t panning = channel.panning;
        // The room for the envelope's swing narrows toward either edge: panning 64 gives room 2,
        // so an envelope output of 48 yields 2 x 16 + 64 = 96.
        const std::int32_t room = (128 - std::abs(panning - 128)) / 32;
        setVoicePanning(voice, room * (channel.panningEnvelopeState.output - 32) + panning);
    }
    std::int32_t hertz = 0;
    const bool linearTable = (play.module->songFlags & linearFrequencyFlag) != 0;
    if ((flags & FrequencyChanged) &&
        periodFrequency(channel.period, channel.periodDelta, linearTable, hertz,
                        play.module->palAmigaClock ? palAmigaClock : fastTrackerAmigaClock)) {
        setVoiceFrequency(pool, voice, hertz);
    }
    if (flags & StopVoice) {
        stopVoice(pool, channel.voiceIndex);
        voice.startOffset = 0;
    }
}
