// Mixer voices: one sample played at a pitch and two levels, the pool a player mixes, and the
// operations that drive them.
#pragma once

#include <cstdint>
#include <vector>

struct Sample;

// Channels, and so voices, a player can have.
constexpr int voiceCount = 256;

// Directions of play; 0 in a voice never started.
constexpr std::int32_t forwardDirection = 1;
constexpr std::int32_t backwardDirection = 2;

struct Voice {
    std::int32_t volume = 0;        // last value given to setVoiceVolume
    std::int32_t frequency = 0;     // last value given to setVoiceFrequency, before clamping
    std::int32_t panning = 0;       // last value given to setVoicePanning; 128 is the centre
    std::uint32_t startOffset = 0;  // element at which the next startVoice begins
    const Sample* sample = nullptr; // none: the voice is silent and skipped
    std::uint8_t muted = 0;         // 1: both target levels are 0 whatever the volume
    std::uint8_t leftLevel = 0;     // target levels from volume and panning
    std::uint8_t rightLevel = 0;
    std::uint32_t positionInt = 0; // 32.32 play position in elements
    std::uint32_t positionFrac = 0;
    std::uint32_t stepFrac = 0; // 32.32 elements per output frame
    std::uint32_t stepInt = 0;
    std::int32_t direction = 0;
    std::uint8_t rampTargetLeft = 0; // targets the running ramp was started for
    std::uint8_t rampTargetRight = 0;
    std::uint8_t currentLeft = 0; // levels actually applied
    std::uint8_t currentRight = 0;
    float rampStepLeft = 0.0f; // level change per frame, full scale 1.0
    float rampStepRight = 0.0f;
    std::int32_t rampFramesLeft = 0;
};

// How the mixer reads a sample between its elements.
enum class Interpolation : std::uint8_t { Nearest, Linear, Cubic };

// One player's voices (channel i plays through voice i) and the rate figures they step and ramp by.
// A plain value: a copy plays on exactly as the original would.
struct VoicePool {
    std::vector<Voice> voices;
    Interpolation interpolation = Interpolation::Linear;
    double pitchFactor = 1.0; // every voice's frequency is multiplied by it
    std::int32_t outputRate = 0;
    std::int32_t rampFrames = 0; // rate x 128 / 44100
    float rampReciprocal = 0.0f;
};

// `count` silent voices (at most voiceCount) at `rate`.
VoicePool makeVoicePool(std::int32_t count, std::int32_t rate);

// Frames of a level ramp at a rate.
std::int32_t rampFramesFor(std::int32_t rate);

// Starts voice `voiceIndex` on the sample from its startOffset; returns the voice's index,
// or -1 with no sample or an index outside the pool.
std::int32_t startVoice(VoicePool& pool, std::int32_t voiceIndex, const Sample* sample);

// Silences the voice, keeping its levels and ramp. Always true: with an index outside the pool
// there is nothing sounding to stop.
bool stopVoice(VoicePool& pool, std::int32_t voiceIndex);

// Frequencies times the pool's pitch factor are clamped to 100 ... 705600 Hz for the step; `frequency`
// keeps the given value.
bool setVoiceFrequency(const VoicePool& pool, Voice& voice, std::int32_t hertz);

// Volume and panning are stored as given and clamped to 0 ... 255 for the 8-bit targets.
bool setVoiceVolume(Voice& voice, std::int32_t volume);
bool setVoicePanning(Voice& voice, std::int32_t panning);

// A muted voice ramps down to silence and keeps its volume and panning for when it is unmuted.
void setVoiceMuted(Voice& voice, bool muted);
