// A WAV file of 16-bit stereo PCM written as it is rendered, its sizes filled in at the end.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

constexpr std::uint32_t wavHeaderBytes = 44;

struct WavFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct WavFile {
    std::unique_ptr<std::FILE, WavFileCloser> file;
    std::int32_t rate = 0;
    std::uint64_t dataBytes = 0;
    bool failed = false;
};

// The 44-byte header of a WAV file holding `dataBytes` bytes of 16-bit stereo PCM.
std::array<std::uint8_t, wavHeaderBytes> wavHeader(std::int32_t rate, std::uint32_t dataBytes);

// Creates the file with a header for no data yet; false with the reason in `error`.
bool openWav(WavFile& wav, const std::string& path, std::int32_t rate, std::string& error);

// Appends interleaved left, right frames; a failure shows in closeWav. Data beyond what the
// format can state is refused.
void appendWav(WavFile& wav, std::span<const std::int16_t> samples);

// Writes the final sizes and closes; false with the reason in `error`.
bool closeWav(WavFile& wav, const std::string& path, std::string& error);
