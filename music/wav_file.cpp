// The WAV writer for rendered PCM, streamed or whole.
#include "music/wav_file.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFu - wavHeaderBytes + 8;

} // namespace

bool openWav(WavFile& wav, const std::string& path, std::int32_t rate, std::string& error) {
    wav = WavFile{};
    if (rate <= 0) {
        error = path + ": a WAV file needs a rate above 0, not " + std::to_string(rate);
        return false;
    }
    wav.rate = rate;
    wav.file.reset(std::fopen(path.c_str(), "wb"));
    if (!wav.file) {
        error = path + ": cannot be created: " + std::strerror(errno);
        return false;
    }
    const auto header = wavHeader(rate, 0);
    if (std::fwrite(header.data(), 1, header.size(), wav.file.get()) != header.size()) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

void appendWav(WavFile& wav, std::span<const std::int16_t> samples) {
    if (!wav.file || wav.failed || wav.overfull || samples.empty()) return;
    const std::uint64_t bytes = samples.size_bytes();
    if (wav.dataBytes + bytes > maxDataBytes) {
        wav.overfull = true;
        return;
    }
    static_assert(std::endian::native == std::endian::little, "PCM is written in memory order");
    wav.failed = std::fwrite(samples.data(), 1, bytes, wav.file.get()) != bytes;
    wav.dataBytes += bytes;
}

bool closeWav(WavFile& wav, const std::string& path, std::string& error) {
    if (!wav.file) {
        error = path + ": not open";
        return false;
    }
    if (wav.overfull) {
        wav.file.reset();
        error = path + ": more sound than a WAV file can hold (4 GiB)";
        return false;
    }
    bool ok = !wav.failed;
    if (ok) {
        const auto header = wavHeader(wav.rate, static_cast<std::uint32_t>(wav.dataBytes));
        ok = std::fseek(wav.file.get(), 0, SEEK_SET) == 0 &&
             std::fwrite(header.data(), 1, header.size(), wav.file.get()) == header.size();
    }
    // Closing flushes: a full disk may only show here.
    ok = std::fclose(wav.file.release()) == 0 && ok;
    if (!ok) error = path + ": cannot be written";
    return ok;
}

bool writeWav(const std::string& path, std::span<const std::int16_t> pcm, std::int32_t rate,
              std::string& error) {
    WavFile wav;
    if (!openWav(wav, path, rate, error)) return false;
    appendWav(wav, pcm);
    return closeWav(wav, path, error);
}
