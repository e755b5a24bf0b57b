// Mixer voices: one sample played at a pitch and two levels, and the operations that drive them.
#pragma once

#include <cstdint>

#include "music/list.h"

struct Sample;

constexpr int voiceCount = 256;

// Directions of play; 0 in a voice never started.
constexpr std::int32_t forwardDirection = 1;
constexpr std::int32_t backwardDirection = 2;

// The links come first so a Voice is a node of the audio output's voice list.
struct Voice : ListNode {
    std::int32_t index = 0;         // 0 to 255
    std::int32_t volume = 0;        // last value given to setVoiceVolume
    std::int32_t frequency = 0;     // last value given to setVoiceFrequency, before clamping
    std::int32_t panning = 0;       // last value given to setVoicePanning; 128 is the centre
    std::uint32_t startOffset = 0;  // element at which the next startVoice begins
    const Sample* sample = nullptr; // none: the voice is silent and skipped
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

// Starts voice `voiceIndex` on the sample from its startOffset; returns the voice's index,
// or -1 with no voice pool, no sample or an index outside the pool.
std::int32_t startVoice(std::int32_t voiceIndex, const Sample* sample);

// Silences the voice, keeping its levels and ramp. Always true: with no voice pool or an index
// outside it there is nothing sounding to stop.
bool stopVoice(std::int32_t voiceIndex);

// Frequencies are clamped to 100 ... 705600 Hz for the step; `frequency` keeps the given value.
bool setVoiceFrequency(Voice& voice, std::int32_t hertz);

// Volume and panning are stored as given and clamped to 0 ... 255 for the 8-bit targets.
bool setVoiceVolume(Voice& voice, std::int32_t volume);
bool setVoicePanning(Voice& voice, std::int32_t panning);

// Gives the pool voice its sample (none: silent) and keeps its bit in the audio output's
// soundingVoices in step; every change of a pool voice's sample goes through here.
void setVoiceSample(Voice& voice, const Sample* sample);
