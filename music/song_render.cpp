// Offline song rendering: load, start on the offline device, play block by block, collect the PCM.
#include "music/song_render.h"

#include <algorithm>
#include <cstdio>

#include "music/audio_output.h"
#include "music/file_stream.h"
#include "music/player.h"
#include "music/resource_stream.h"
#include "music/wav_header.h"

namespace {

// The PCM is kept in memory: an hour of sound is 460 MB at 32000 Hz.
constexpr double maxRenderSeconds = 3600.0;

// Plays the module the installed stream callbacks serve under `name`.
bool renderInstalled(const char* name, const RenderOptions& options, std::vector<std::int16_t>& pcm,
                     std::string& error) {
    if (options.rate < lowestOutputRate || options.rate > highestOutputRate) {
        error = "the render rate must lie within " + std::to_string(lowestOutputRate) + " to " +
                std::to_string(highestOutputRate) + " Hz";
        return false;
    }
    // Written as a negated range so a NaN length fails too.
    if (!(options.seconds >= 0.0 && options.seconds <= maxRenderSeconds)) {
        error = "the render length must lie within 0 and " +
                std::to_string(static_cast<std::int32_t>(maxRenderSeconds)) + " seconds";
        return false;
    }
    // The output opens before the song loads; each later failure undoes the earlier steps in
    // reverse order.
    if (!openAudioOutput(options.rate, platform::WaveOutBackend::Offline)) {
        error = "the offline audio output cannot be opened";
        return false;
    }
    Song* song = loadSong(name, nullptr, &error);
    if (song == nullptr) {
        closeAudioOutput();
        return false;
    }
    if (!startSong(song)) {
        error = "the song cannot be started (more channels than voices?)";
        freeSong(song);
        closeAudioOutput();
        return false;
    }
    // Truncated to whole frames: 1.5 s at 44100 Hz gives 66150.
    const auto total = static_cast<std::int64_t>(options.seconds * options.rate);
    const std::int32_t blockFrames = audioOutput.blockFrames;
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames) * outputChannels);
    // Reserves for appending: pcm keeps whatever it held before.
    pcm.reserve(pcm.size() + static_cast<std::size_t>(total) * outputChannels);
    for (std::int64_t done = 0; done < total;) {
        // The last block is shorter: 66150 frames in blocks of 1024 end with 614.
        const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(blockFrames, total - done));
        renderOfflineFrames(block.data(), frames);
        pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * frames);
        done += frames;
        // The stop callback sees the song and the frames done after each block and can end the
        // render early.
        if (options.stop && options.stop(*song, done)) break;
    }
    freeSong(song);
    closeAudioOutput();
    return true;
}

void putLittleEndian(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

bool renderSongFile(const char* path, const RenderOptions& options, std::vector<std::int16_t>& pcm,
                    std::string& error) {
    // Installs the file callbacks for every later stream open, not just this render.
    useFileStreams();
    return renderInstalled(path, options, pcm, error);
}

bool renderSongBytes(std::span<const std::uint8_t> bytes, const RenderOptions& options,
                     std::vector<std::int16_t>& pcm, std::string& error) {
    // Both the bytes and the memory callbacks stay installed after the render returns.
    setMemoryStreamBytes(bytes);
    useMemoryStreams();
    return renderInstalled("memory", options, pcm, error);
}

bool writeWav(const char* path, std::span<const std::int16_t> pcm, std::int32_t rate, std::string& error) {
    const std::uint64_t dataBytes = pcm.size() * sizeof(std::int16_t);
    // The header plus the data must fit the 32-bit sizes of a WAV file.
    if (rate <= 0 || dataBytes > 0xFFFFFFFFu - wavHeaderBytes) {
        error = "a WAV file holds a positive rate and less than 4 GiB of sound";
        return false;
    }
    const auto header = wavHeader(rate, static_cast<std::uint32_t>(dataBytes));

    std::vector<std::uint8_t> data(static_cast<std::size_t>(dataBytes));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Written byte by byte so the file is little-endian whatever the host's byte order.
        putLittleEndian(&data[2 * i], static_cast<std::uint16_t>(pcm[i]), 2);
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        error = std::string("cannot create ") + path;
        return false;
    }
    // The && skips the data when the header write fell short.
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                         std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Closing flushes: a full disk may only show here.
    if (std::fclose(file) != 0 || !written) {
        error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}
