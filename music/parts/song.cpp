// Song lifecycle over a Module and a Player on the audio output, and the list of playing songs.
#include "music/parts/song.h"

#include <mutex>
#include <new>

#include "music/device/device.h"
#include "music/module/xm_loader.h"
#include "music/parts/music_state.h"
#include "music/parts/stream_callbacks.h"

namespace {

struct StreamCloser {
    void operator()(Stream* stream) const { streamClose(stream); }
};

// Every early return lets the owning pointer delete the half-built song, module included; it is
// never linked, so nothing else sees it.
Song* loadNewSong(const char* name, SampleDataHook sampleDataHook, std::string& reason) {
    auto song = std::make_unique<Song>();
    // A self-linked node lets stopSong's listRemove work on a song that was never started.
    listInit(*song);
    std::unique_ptr<Stream, StreamCloser> stream(streamOpen(installedStreamCallbacks, name));
    if (!stream) {
        // The reason tells missing callbacks apart from a stream that would not open.
        reason = streamCallbacksInstalled() ? "the module cannot be opened" : "no stream callbacks installed";
        return nullptr;
    }
    song->module = std::make_unique<Module>();
    // On refusal loadXm has already written the reason.
    if (!loadXm(*song->module, *stream, reason, sampleDataHook)) {
        return nullptr;
    }
    return song.release();
}

} // namespace

Song* loadSong(const char* name, SampleDataHook sampleDataHook, std::string* error) {
    std::string reason;
    Song* song = nullptr;
    // Only bad_alloc is turned into a reason; any other exception reaches the caller.
    try {
        song = loadNewSong(name, sampleDataHook, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory while loading the module";
    }
    if (!song && error) {
        *error = reason;
    }
    return song;
}

bool startSong(Song* song) {
    if (!song) {
        return false;
    }
    // Restarting first detaches and drops the previous player and unlinks the song.
    stopSong(song);
    if (!deviceOpen(audioOutput) || song->module->channelCount > voiceCount) {
        return false;
    }
    song->player = createPlayer(*song->module, audioOutput.outputRate, 0);
    if (!song->player || !attachPlayer(audioOutput, *song->player)) {
        // A player the device refused is dropped, so a song holds a player only while attached.
        song->player.reset();
        return false;
    }
    listAppend(*song, playingSongs);
    song->active = 1;
    return true;
}

bool stopSong(Song* song) {
    if (!song) {
        return false;
    }
    if (song->player) {
        detachPlayer(audioOutput, *song->player);
        song->player.reset();
    }
    listRemove(*song);
    song->active = 0;
    return true;
}

bool freeSong(Song* song) {
    if (!song) {
        return false;
    }
    // The song is deleted only after stopSong returns, so its player is detached before it and its
    // module go.
    std::unique_ptr<Song> owner(song);
    stopSong(song);
    return true;
}

void freeSample(Sample* sample) {
    std::unique_ptr<Sample> owner(sample);
}
