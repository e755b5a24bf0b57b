// The float mix to 16-bit PCM.
#pragma once

#include <cstdint>

// Rounds halves to even, clips to 16 bits; frameCount stereo frames.
void convertBlock(std::int16_t* destination, const float* source, std::int32_t frameCount);
