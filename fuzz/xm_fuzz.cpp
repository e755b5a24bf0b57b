// Fuzz target: XM bytes loaded through the memory stream and played for two seconds on the offline device.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"

namespace {

constexpr std::int32_t outputRate = 32000;
constexpr std::int32_t playedSeconds = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setMemoryStreamBytes(std::span<const std::uint8_t>(data, size));
    useMemoryStreams();
    if (!openAudioOutput(outputRate, platform::WaveOutBackend::Offline)) __builtin_trap();
    Song* song = loadSong("fuzz", nullptr);
    if (song != nullptr) {
        if (startSong(song)) {
            // Block by block, as the audio thread would see the device move.
            for (std::int32_t frames = 0; frames < playedSeconds * outputRate;
                 frames += audioOutput.blockFrames) {
                renderOfflineFrames(nullptr, audioOutput.blockFrames);
            }
            stopSong(song);
        }
        freeSong(song);
    }
    closeAudioOutput();
    return 0;
}
