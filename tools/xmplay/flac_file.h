// FLAC files of 16-bit stereo for --wav NAME.flac: lossless, streamed block by block as they are
// rendered. Builds without an encoder (Windows has no libFLAC in Debian) refuse them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class FlacFile {
  public:
    FlacFile();
    ~FlacFile();
    FlacFile(const FlacFile&) = delete;
    FlacFile& operator=(const FlacFile&) = delete;

    // Creates the file for about `frames` frames at `rate`; false with the reason in `error`.
    bool open(const std::string& path, std::int32_t rate, std::uint64_t frames, std::string& error);
    // Appends interleaved left, right frames; false once the encoder or the file failed.
    bool append(std::span<const std::int16_t> samples);
    // Finishes the file (its header states the frames appended); false with the reason in `error`.
    bool close(const std::string& path, std::string& error);

  private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder;
};

// Whether this build writes FLAC; when it does not, the reason in one line.
bool flacWritable(std::string& reason);

// Whether the output name asks for FLAC: it ends in .flac, in any case.
bool isFlacName(const std::string& path);
