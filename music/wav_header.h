// The 44-byte header of a WAV file of 16-bit stereo PCM, shared by every writer of rendered sound.
#pragma once

#include <array>
#include <cstdint>

constexpr std::uint32_t wavHeaderBytes = 44;

// The header of a WAV file holding `dataBytes` bytes of 16-bit stereo PCM at `rate` frames per second.
std::array<std::uint8_t, wavHeaderBytes> wavHeader(std::int32_t rate, std::uint32_t dataBytes);
