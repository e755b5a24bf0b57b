// A desktop intro plays its music on its own engine, live or recorded.
#include "app/music_start.h"

bool startMusic(platform::WaveOutBackend backend) {
    return startEngineMusic(backend);
}

void stopMusic() {
    stopEngineMusic();
}
