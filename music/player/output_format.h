// What the music engine puts out: 16-bit stereo PCM at a rate within the engine's range.
#pragma once

#include <cstdint>

constexpr std::int32_t lowestOutputRate = 4000;
constexpr std::int32_t highestOutputRate = 96000;
constexpr std::int32_t outputChannels = 2;
constexpr std::int32_t bytesPerFrame = outputChannels * static_cast<std::int32_t>(sizeof(std::int16_t));
