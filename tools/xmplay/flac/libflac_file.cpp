// FLAC output through libFLAC's stream encoder.
#include "tools/xmplay/flac_file.h"

#include <FLAC/stream_encoder.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned compressionLevel = 5; // the flac tool's default
constexpr unsigned channels = 2;
constexpr unsigned bitsPerSample = 16;

} // namespace

// Defined only in this file, so flac_file.h needs no libFLAC header; its destructor deletes the
// stream whether or not it was started.
struct FlacFile::Encoder {
    FLAC__StreamEncoder* stream = nullptr;
    std::vector<FLAC__int32> wide; // libFLAC takes 32-bit samples
    // Once a block fails, every later append returns false without calling the encoder again.
    bool failed = false;

    ~Encoder() {
        if (stream) FLAC__stream_encoder_delete(stream);
    }
};

FlacFile::FlacFile() = default;
FlacFile::~FlacFile() = default;

bool FlacFile::open(const std::string& path, std::int32_t rate, std::uint64_t frames, std::string& error) {
    // A new Encoder replaces any earlier one, and the earlier one's stream is deleted with it.
    encoder = std::make_unique<Encoder>();
    encoder->stream = FLAC__stream_encoder_new();
    if (!encoder->stream) {
        error = path + ": out of memory for the FLAC encoder";
        return false;
    }
    FLAC__StreamEncoder* stream = encoder->stream;
    FLAC__stream_encoder_set_channels(stream, channels);
    FLAC__stream_encoder_set_bits_per_sample(stream, bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(stream, static_cast<unsigned>(rate));
    FLAC__stream_encoder_set_compression_level(stream, compressionLevel);
    FLAC__stream_encoder_set_total_samples_estimate(stream, frames);
    // Opened here to say why it cannot be; read and write, so the header can be finished at the end.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    if (!file) {
        error = path + ": cannot be created: " + std::strerror(errno);
        return false;
    }
    // The encoder owns the file from here, and closes it.
    const FLAC__StreamEncoderInitStatus status =
        FLAC__stream_encoder_init_FILE(stream, file, nullptr, nullptr);
    // The status indexes libFLAC's table of status names, which gives the message its text.
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        error = path + ": the FLAC encoder cannot start: " + FLAC__StreamEncoderInitStatusString[status];
        return false;
    }
    return true;
}

bool FlacFile::append(std::span<const std::int16_t> samples) {
    if (!encoder || encoder->failed) return false;
    // Each 16-bit sample widens to 32 bits with its value unchanged; the buffer is reused from one
    // call to the next.
    encoder->wide.assign(samples.begin(), samples.end());
    // Samples are interleaved left, right pairs, so 1024 samples are 512 frames; an odd last
    // sample does not make a frame.
    const auto frames = static_cast<unsigned>(samples.size() / channels);
    encoder->failed =
        !FLAC__stream_encoder_process_interleaved(encoder->stream, encoder->wide.data(), frames);
    return !encoder->failed;
}

bool FlacFile::close(const std::string& path, std::string& error) {
    if (!encoder || !encoder->stream) {
        error = path + ": not open";
        return false;
    }
    // The state is read before finish, so the error names a failure left by earlier appends;
    // finish then encodes what is still held and closes the file.
    const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder->stream);
    const bool finished = FLAC__stream_encoder_finish(encoder->stream);
    // With the Encoder gone, a later append or close returns false.
    encoder.reset();
    if (finished && state == FLAC__STREAM_ENCODER_OK) return true;
    error = path + ": cannot be written: " + FLAC__StreamEncoderStateString[state];
    return false;
}

// This build links libFLAC, so there is no reason to give.
bool flacWritable(std::string&) {
    return true;
}
