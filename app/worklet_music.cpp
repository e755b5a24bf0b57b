// The entry of the intro's music inside the page's audio worklet: the same module on the same engine as a
// recording, rendered a quantum at a time as the worklet asks for it.
#include <cstdint>
#include <vector>

#include "app/music_start.h"
#include "music/parts/audio_output.h"

namespace {
std::vector<std::int16_t> rendered;
} // namespace

// 1 when the output opened; the module plays from its start.
extern "C" int introMusicStart() {
    return startEngineMusic(platform::WaveOutBackend::Offline) ? 1 : 0;
}

// The next `frames` frames of 16-bit stereo, left and right; valid until the next call.
extern "C" const std::int16_t* introMusicRender(std::int32_t frames) {
    if (frames < 0) frames = 0;
    rendered.assign(static_cast<std::size_t>(frames) * 2, 0);
    renderOfflineFrames(rendered.data(), frames);
    return rendered.data();
}

extern "C" void introMusicStop() {
    stopEngineMusic();
}
