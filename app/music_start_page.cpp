// In the browser a live run's music plays in the page's audio worklet, on an engine instance of its own that
// the main loop cannot hold up; a recording renders on this instance's engine, in step with its frames.
#include "app/music_start.h"
#include "platform/web/page.h"

namespace {
bool inWorklet = false;
} // namespace

bool startMusic(platform::WaveOutBackend backend) {
    stopMusic();
    if (backend == platform::WaveOutBackend::Offline) return startEngineMusic(backend);
    inWorklet = true;
    platform::pageStartMusic();
    return true;
}

void stopMusic() {
    if (inWorklet) platform::pageStopMusic();
    inWorklet = false;
    stopEngineMusic();
}
