// WAV files of 16-bit stereo PCM: streamed block by block as they are rendered with their sizes filled in
// at the end, or written whole from one buffer. The one writer of rendered sound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "music/wav_header.h"

struct WavFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct WavFile {
    std::unique_ptr<std::FILE, WavFileCloser> file; // unbuffered: a failed write says what reached the file
    std::int32_t rate = 0;
    std::uint64_t dataBytes = 0; // sound bytes in the file
    int failure = 0;       // errno of the write that failed (a full disk, a size limit); 0 while none did
    bool overfull = false; // more sound than the format can state was appended
};

// Creates the file with a header for no data yet; false with the reason in `error`.
bool openWav(WavFile& wav, const std::string& path, std::int32_t rate, std::string& error);

// Appends interleaved left, right frames; false once a write failed or the data would pass what the format
// can state: nothing more is taken, and closeWav tells why.
bool appendWav(WavFile& wav, std::span<const std::int16_t> samples);

// Writes the final sizes and closes; false with the reason in `error`. After a failed write the file is
// still finished as a valid WAV of the whole frames that reached it, where the file system allows.
bool closeWav(WavFile& wav, const std::string& path, std::string& error);

// The whole file at once: open, append, close.
bool writeWav(const std::string& path, std::span<const std::int16_t> pcm, std::int32_t rate,
              std::string& error);
