// The voice operations the replay engine drives: start, stop, frequency, volume, panning.
#include "music/voice.h"

#include <algorithm>

#include "music/audio_output.h"
#include "music/song.h"

namespace {

constexpr std::int32_t lowestFrequency = 100;
constexpr std::int32_t highestFrequency = 705600; // 16 x 44100

// Null when the pool is not allocated or the index lies outside 0 to voiceCount - 1; the callers
// treat null as a voice with nothing to do.
Voice* poolVoice(std::int32_t voiceIndex) {
    if (!audioOutput.voices || voiceIndex < 0 || voiceIndex >= voiceCount) {
        return nullptr;
    }
    return &audioOutput.voices[voiceIndex];
}

// Targets from the stored volume and panning; values outside 0 ... 255 are clamped so the
// 8-bit levels cannot wrap.
void updateLevels(Voice& voice) {
    const std::int32_t volume = std::clamp(voice.volume, 0, 255);
    const std::int32_t panning = std::clamp(voice.panning, 0, 255);
    // The products stay at or below 255 × 255, so they cannot overflow. For example, volume 200
    // and panning 128 give left (127 × 200) / 255 = 99 and right (128 × 200) / 255 = 100.
    voice.leftLevel = static_cast<std::uint8_t>((255 - panning) * volume / 255);
    voice.rightLevel = static_cast<std::uint8_t>(panning * volume / 255);
}

} // namespace

std::int32_t startVoice(std::int32_t voiceIndex, const Sample* sample) {
    Voice* voice = poolVoice(voiceIndex);
    if (!voice || !sample) {
        return -1;
    }
    // The sample is set first so the voice's sounding bit is on before the position is laid out.
    setVoiceSample(*voice, sample);
    // The sum is done in 64 bits so that loopStart + loopLength cannot wrap.
    const std::uint64_t loopEnd = std::uint64_t{sample->loopStart} + sample->loopLength;
    // An offset at or past the loop end plays from element 0. For example, loopStart 1000 and
    // loopLength 500 turn an offset of 1600 into 0.
    voice->positionInt = voice->startOffset >= loopEnd ? 0 : voice->startOffset;
    voice->positionFrac = 0;
    // The offset is used by this start only.
    voice->startOffset = 0;
    voice->direction = forwardDirection;
    return voice->index;
}

bool stopVoice(std::int32_t voiceIndex) {
    Voice* voice = poolVoice(voiceIndex);
    if (!voice) {
        return true;
    }
    voice->positionInt = 0;
    voice->positionFrac = 0;
    setVoiceSample(*voice, nullptr);
    return true;
}

void setVoiceSample(Voice& voice, const Sample* sample) {
    voice.sample = sample;
    // The modulo keeps the bit inside the soundingVoices words. For example, voice 70 uses word 1,
    // bit 6.
    const auto index = static_cast<std::uint32_t>(voice.index) % voiceCount;
    std::uint64_t& word = audioOutput.soundingVoices[index / 64];
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    word = sample ? word | bit : word & ~bit;
}

bool setVoiceFrequency(Voice& voice, std::int32_t hertz) {
    voice.frequency = hertz;
    const auto clamped = static_cast<std::uint64_t>(std::clamp(hertz, lowestFrequency, highestFrequency));
    const auto rate = static_cast<std::uint64_t>(audioOutput.outputRate);
    // With an output rate of 0 the step is zero, so the voice does not move and there is no
    // division by zero.
    if (rate == 0) {
        voice.stepInt = 0;
        voice.stepFrac = 0;
        return true;
    }
    voice.stepInt = static_cast<std::uint32_t>(clamped / rate);
    // The remainder is below rate, which is below 2^31, so shifting it by 32 still fits in 64
    // bits. For example, 705600 Hz at rate 48000 gives stepInt 14 and a remainder of 33600, which
    // is 0.7 of a frame.
    voice.stepFrac = static_cast<std::uint32_t>((clamped % rate << 32) / rate);
    return true;
}

bool setVoiceVolume(Voice& voice, std::int32_t volume) {
    voice.volume = volume;
    updateLevels(voice);
    return true;
}

bool setVoicePanning(Voice& voice, std::int32_t panning) {
    voice.panning = panning;
    updateLevels(voice);
    return true;
}
