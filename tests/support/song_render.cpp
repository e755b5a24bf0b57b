// Offline song rendering: load, start on the offline device, play block by block, collect the PCM.
#include "tests/support/song_render.h"

#include <algorithm>

#include "music/parts/audio_output.h"
#include "music/parts/file_stream.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"

namespace {

// The PCM is kept in memory: an hour of sound is 460 MB at 32000 Hz.
constexpr double maxRenderSeconds = 3600.0;

// Plays the module the installed stream callbacks serve under `name`.
bool renderInstalled(const char* name, const RenderOptions& options, std::vector<std::int16_t>& pcm,
                     std::string& error) {
    // The rate is checked before the device is opened, so a refused rate returns with nothing to
    // close.
    if (options.rate < lowestOutputRate || options.rate > highestOutputRate) {
        error = "the render rate must lie within " + std::to_string(lowestOutputRate) + " to " +
                std::to_string(highestOutputRate) + " Hz";
        return false;
    }
    // The range test is negated so that a NaN length is refused as well, since every comparison
    // with NaN is false.
    if (!(options.seconds >= 0.0 && options.seconds <= maxRenderSeconds)) {
        error = "the render length must lie within 0 and " +
                std::to_string(static_cast<std::int32_t>(maxRenderSeconds)) + " seconds";
        return false;
    }
    // Every return after a successful open closes the output again, so a failed render does not
    // leave the offline device open.
    if (!openAudioOutput(options.rate, platform::WaveOutBackend::Offline)) {
        error = "the offline audio output cannot be opened";
        return false;
    }
    // The error string is handed to loadSong, so on this failure the reason in `error` is whatever
    // loadSong put there; nothing is added here.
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
    // The frame count is truncated: 60.0 seconds at 32000 Hz gives 1920000 frames, and the
    // one-hour, highest-rate limit keeps it well inside 64 bits.
    const auto total = static_cast<std::int64_t>(options.seconds * options.rate);
    const std::int32_t blockFrames = audioOutput.blockFrames;
    // The scratch block holds one full device block; only the last pass may fill less of it.
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames) * outputChannels);
    // The frames are appended, not written over, so `pcm` keeps what it already held and
    // successive renders concatenate.
    pcm.reserve(pcm.size() + static_cast<std::size_t>(total) * outputChannels);
    for (std::int64_t done = 0; done < total;) {
        // The last block is cut to what remains: with 1000 frames due and 512-frame blocks, the
        // passes render 512 and then 488.
        const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(blockFrames, total - done));
        renderOfflineFrames(block.data(), frames);
        // A frame is two interleaved samples here, so only the first 2 * frames samples of the
        // block are copied.
        pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * frames);
        done += frames;
        // `stop` is asked after the block is stored and sees the running total, so the block that
        // ends the render stays in `pcm`.
        if (options.stop && options.stop(*song->player->state, done)) break;
    }
    // The song is freed before the output is closed, the same order the failure paths use.
    freeSong(song);
    closeAudioOutput();
    return true;
}

} // namespace

bool renderSongFile(const char* path, const RenderOptions& options, std::vector<std::int16_t>& pcm,
                    std::string& error) {
    // The file stream callbacks remain installed after the call returns.
    useFileStreams();
    return renderInstalled(path, options, pcm, error);
}

bool renderSongBytes(std::span<const std::uint8_t> bytes, const RenderOptions& options,
                     std::vector<std::int16_t>& pcm, std::string& error) {
    // The bytes are set before the memory callbacks are selected, and the module is then opened
    // under the name "memory".
    setMemoryStreamBytes(bytes);
    useMemoryStreams();
    return renderInstalled("memory", options, pcm, error);
}
