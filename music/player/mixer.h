// The software mixer: every sounding voice resampled into the float mix.
#pragma once

#include <cstdint>

struct VoicePool;

// Adds frameCount frames of every sounding voice of the pool, in index order, into the float pairs
// at destination.
void mixVoices(float* destination, VoicePool& pool, std::int32_t frameCount);
