// The intro's module on this program's own engine: loaded from the resources and started on the output.
#include "app/content.h"
#include "app/intro_settings.h"
#include "app/music_start.h"
#include "music/module/byte_stream.h"
#include "music/parts/audio_output.h"
#include "music/parts/embedded_stream.h"
#include "music/parts/song.h"
#include "music/parts/stream_callbacks.h"

Song* currentSong = nullptr;

bool startEngineMusic(platform::WaveOutBackend backend) {
    setStreamCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    if (!openAudioOutput(audioOutputRate, backend)) return false;
    currentSong = loadSong(songFileName, nullptr);
    startSong(currentSong);
    return true;
}

void stopEngineMusic() {
    freeSong(currentSong);
    currentSong = nullptr;
    closeAudioOutput();
}
