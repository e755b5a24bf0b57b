// The WAV writer for rendered PCM, streamed or whole.
#include "music/wav_file.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// This keeps the RIFF size field, data plus 36, within 32 bits.
constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFu - wavHeaderBytes + 8;

} // namespace

bool openWav(WavFile& wav, const std::string& path, std::int32_t rate, std::string& error) {
    // Resetting the record closes any file it held and clears failure and overfull from an earlier
    // use.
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
    std::setvbuf(wav.file.get(), nullptr, _IONBF, 0);
    // The data size is 0 for now; closeWav writes the real size over it.
    const auto header = wavHeader(rate, 0);
    if (std::fwrite(header.data(), 1, header.size(), wav.file.get()) != header.size()) {
        error = path + ": cannot be written: " + std::strerror(errno);
        wav.file.reset();
        return false;
    }
    return true;
}

bool appendWav(WavFile& wav, std::span<const std::int16_t> samples) {
    if (!wav.file || wav.failure != 0 || wav.overfull) return false;
    if (samples.empty()) return true;
    const std::uint64_t bytes = samples.size_bytes();
    // The check runs before writing, so none of an overfull block reaches the file.
    if (wav.dataBytes + bytes > maxDataBytes) {
        wav.overfull = true;
        return false;
    }
    static_assert(std::endian::native == std::endian::little, "PCM is written in memory order");
    const std::size_t written = std::fwrite(samples.data(), 1, bytes, wav.file.get());
    // Bytes from a short write are counted too, so closeWav knows how much reached the file.
    wav.dataBytes += written;
    // A short write can leave errno at 0, so EIO stands in as the cause.
    if (written != bytes) wav.failure = errno != 0 ? errno : EIO;
    return wav.failure == 0;
}

bool closeWav(WavFile& wav, const std::string& path, std::string& error) {
    if (!wav.file) {
        error = path + ": not open";
        return false;
    }
    // A write cut short may have left part of a frame: the header states whole frames, and the rest goes.
    const std::uint64_t whole = wav.dataBytes / 4 * 4;
    const bool partFrame = whole != wav.dataBytes;
    const auto header = wavHeader(wav.rate, static_cast<std::uint32_t>(whole));
    // Rewriting the header needs no new space, so it works on a full disk too.
    const bool finished = std::fseek(wav.file.get(), 0, SEEK_SET) == 0 &&
                          std::fwrite(header.data(), 1, header.size(), wav.file.get()) == header.size();
    const int finishFailure = finished ? 0 : errno;
    // The pointer is released before fclose so the unique_ptr does not close the file a second
    // time.
    const bool closed = std::fclose(wav.file.release()) == 0;
    std::error_code ignored;
    // The file is cut to the size the header states only once that header is written; a failure to
    // resize is ignored.
    if (finished && partFrame) std::filesystem::resize_file(path, wavHeaderBytes + whole, ignored);
    if (wav.overfull) {
        error = path + ": more sound than a WAV file can hold (4 GiB)";
        return false;
    }
    if (wav.failure != 0 || !finished || !closed) {
        // The cause is chosen in order: the failed append, then the failed header rewrite, then
        // fclose's errno.
        const int cause = wav.failure != 0 ? wav.failure : finishFailure != 0 ? finishFailure : errno;
        char held[96];
        std::snprintf(held, sizeof held, " (it holds the first %.1f s)",
                      static_cast<double>(whole / 4) / wav.rate);
        error = path + ": cannot be written: " + std::strerror(cause) + (finished ? held : "");
        return false;
    }
    return true;
}

bool writeWav(const std::string& path, std::span<const std::int16_t> pcm, std::int32_t rate,
              std::string& error) {
    WavFile wav;
    if (!openWav(wav, path, rate, error)) return false;
    // The result is ignored because closeWav reports any append failure or overflow.
    appendWav(wav, pcm);
    return closeWav(wav, path, error);
}
