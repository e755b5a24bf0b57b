// The voice operations the replay engine drives: start, stop, frequency, volume, panning.
#include "music/player/voice.h"

#include <algorithm>
#include <cmath>

#include "music/module/module.h"

namespace {

constexpr std::int32_t lowestFrequency = 100;
constexpr std::int32_t highestFrequency = 705600; // 16 x 44100

// Null for an index outside the pool, which startVoice turns into -1 and stopVoice into a no-op.
Voice* poolVoice(VoicePool& pool, std::int32_t voiceIndex) {
    if (voiceIndex < 0 || voiceIndex >= static_cast<std::int32_t>(pool.voices.size())) {
        return nullptr;
    }
    return &pool.voices[static_cast<std::size_t>(voiceIndex)];
}

// Targets from the stored volume and panning; values outside 0 ... 255 are clamped so the
// 8-bit levels cannot wrap.
void updateLevels(Voice& voice) {
    const std::int32_t volume = voice.muted ? 0 : std::clamp(voice.volume, 0, 255);
    const std::int32_t panning = std::clamp(voice.panning, 0, 255);
    // Volume 255 at centre 128 gives left 127 and right 128; panning 0 at volume 64 gives left 64
    // and right 0.
    voice.leftLevel = static_cast<std::uint8_t>((255 - panning) * volume / 255);
    voice.rightLevel = static_cast<std::uint8_t>(panning * volume / 255);
}

} // namespace

std::int32_t rampFramesFor(std::int32_t rate) {
    // 128 frames at 44100 Hz; at 48000 Hz, 6144000 / 44100 truncates to 139, and rates below 345
    // Hz give 0.
    return rate * 128 / 44100;
}

VoicePool makeVoicePool(std::int32_t count, std::int32_t rate) {
    VoicePool pool;
    pool.voices.resize(static_cast<std::size_t>(std::clamp(count, 0, voiceCount)));
    pool.outputRate = rate;
    pool.rampFrames = rampFramesFor(rate);
    // A pool with no ramp frames gets a reciprocal of 0 instead of dividing by zero.
    pool.rampReciprocal = pool.rampFrames > 0 ? 1.0f / static_cast<float>(pool.rampFrames) : 0.0f;
    return pool;
}

std::int32_t startVoice(VoicePool& pool, std::int32_t voiceIndex, const Sample* sample) {
    Voice* voice = poolVoice(pool, voiceIndex);
    if (!voice || !sample) {
        return -1;
    }
    voice->sample = sample;
    // Summed in 64 bits so loopStart + loopLength cannot wrap; an offset at or past the loop end
    // starts at 0: loop 100 + 50 turns offset 200 into 0.
    const std::uint64_t loopEnd = std::uint64_t{sample->loopStart} + sample->loopLength;
    voice->positionInt = voice->startOffset >= loopEnd ? 0 : voice->startOffset;
    voice->positionFrac = 0;
    // The offset is used up by this start, so a later start without a new offset plays from the
    // beginning.
    voice->startOffset = 0;
    voice->direction = forwardDirection;
    return voiceIndex;
}

bool stopVoice(VoicePool& pool, std::int32_t voiceIndex) {
    Voice* voice = poolVoice(pool, voiceIndex);
    if (!voice) {
        return true;
    }
    voice->positionInt = 0;
    voice->positionFrac = 0;
    voice->sample = nullptr;
    return true;
}

bool setVoiceFrequency(const VoicePool& pool, Voice& voice, std::int32_t hertz) {
    voice.frequency = hertz;
    // The factor of 1 leaves the frequency exactly as it is.
    const std::int64_t pitched =
        pool.pitchFactor == 1.0 ? hertz : std::llround(static_cast<double>(hertz) * pool.pitchFactor);
    const auto clamped =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(pitched, lowestFrequency, highestFrequency));
    const auto rate = static_cast<std::uint64_t>(pool.outputRate);
    // A pool made without a rate leaves the voice standing still.
    if (rate == 0) {
        voice.stepInt = 0;
        voice.stepFrac = 0;
        return true;
    }
    voice.stepInt = static_cast<std::uint32_t>(clamped / rate);
    // The remainder is below the rate, so shifting it by 32 fits in 64 bits; 22050 Hz at 44100
    // gives stepInt 0 and stepFrac 2^31, half an element per frame.
    voice.stepFrac = static_cast<std::uint32_t>((clamped % rate << 32) / rate);
    return true;
}

bool setVoiceVolume(Voice& voice, std::int32_t volume) {
    voice.volume = volume;
    updateLevels(voice);
    return true;
}

void setVoiceMuted(Voice& voice, bool muted) {
    voice.muted = muted ? 1 : 0;
    updateLevels(voice);
}

bool setVoicePanning(Voice& voice, std::int32_t panning) {
    voice.panning = panning;
    updateLevels(voice);
    return true;
}
