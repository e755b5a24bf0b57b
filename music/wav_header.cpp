// The 44-byte header of a WAV file of 16-bit stereo PCM.
#include "music/wav_header.h"

#include <cstring>

#include "music/player/output_format.h"

namespace {

void put(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::array<std::uint8_t, wavHeaderBytes> wavHeader(std::int32_t rate, std::uint32_t dataBytes) {
    std::array<std::uint8_t, wavHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    put(&header[4], dataBytes + wavHeaderBytes - 8, 4);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    put(&header[16], 16, 4); // format chunk size
    put(&header[20], 1, 2);  // integer PCM
    put(&header[22], outputChannels, 2);
    put(&header[24], static_cast<std::uint32_t>(rate), 4);
    put(&header[28], static_cast<std::uint32_t>(rate * bytesPerFrame), 4);
    put(&header[32], bytesPerFrame, 2);
    put(&header[34], 8 * sizeof(std::int16_t), 2); // bits per sample
    std::memcpy(&header[36], "data", 4);
    put(&header[40], dataBytes, 4);
    return header;
}
