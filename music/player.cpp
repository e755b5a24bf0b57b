// Song lifecycle, tempo and the list of playing songs.
#include "music/player.h"

#include <memory>
#include <mutex>
#include <new>

#include "music/audio_output.h"
#include "music/channel.h"
#include "music/xm_loader.h"

namespace {

// The operations below run with audioOutput.blockMutex held, so no block is being filled.

void releaseSample(Sample* sample) {
    std::unique_ptr<Sample> owner(sample);
}

// Unlinks first so no later block walks the song; voices 0 to channelCount - 1 are stopped because
// channel i plays voice i. A song without channels, never started or already stopped, touches no
// voice.
void stopSongLocked(Song& song) {
    listRemove(song);
    song.active = 0;
    if (song.channels) {
        for (std::int32_t voice = 0; voice < song.channelCount; ++voice) {
            stopVoice(voice);
        }
        song.channels.reset();
    }
}

// The owner frees the Song at the end of this function, after its samples are released, so the
// instrument table is still there while it is walked.
void freeSongLocked(Song* song) {
    std::unique_ptr<Song> owner(song);
    stopSongLocked(*song);
    if (song->instruments) {
        for (std::int32_t i = 0; i < song->instrumentCount; ++i) {
            const Instrument& instrument = song->instruments[i];
            for (std::int32_t slot = 0; slot < instrument.sampleCount; ++slot) {
                // emptySample is shared by every empty slot and is not released with any song.
                if (instrument.samples[slot] != &emptySample) {
                    releaseSample(instrument.samples[slot]);
                }
            }
        }
    }
    // Patterns, cells and the instrument table go with the record.
}

struct StreamCloser {
    void operator()(Stream* stream) const { streamClose(stream); }
};

// A song that is not playing yet: no block can see it, so it is freed without the lock.
struct LoadingSongDeleter {
    void operator()(Song* song) const { freeSongLocked(song); }
};

Song* loadNewSong(const char* name, SampleDataHook sampleDataHook, std::string& reason) {
    // Any failed step below frees the partial song through LoadingSongDeleter, releasing whatever
    // samples were loaded so far.
    std::unique_ptr<Song, LoadingSongDeleter> song(std::make_unique<Song>().release());
    listInit(*song);
    // streamOpen opens through the installed callbacks.
    std::unique_ptr<Stream, StreamCloser> stream(streamOpen(name));
    if (!stream) {
        reason = streamCallbacksInstalled() ? "the module cannot be opened" : "no stream callbacks installed";
        return nullptr;
    }
    song->sampleDataHook = sampleDataHook;
    if (!loadXm(*song, *stream, reason)) {
        return nullptr;
    }
    return song.release();
}

} // namespace

void idleTick(Song&) {}

std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm) {
    // 64-bit arithmetic keeps rate x 5 from overflowing; at 44100 Hz and 125 bpm, 220500 / 250
    // gives 882 frames per tick.
    return static_cast<std::int32_t>(std::int64_t{outputRate} * 5 / (2 * std::int64_t{bpm}));
}

void setTempo(Song& song, std::int32_t bpm) {
    // A tempo of 0 has no frame count: keep the one in force.
    if (bpm <= 0) {
        return;
    }
    song.bpm = bpm;
    // The frame count follows the output's current rate, so a song started before a reopen at
    // another rate keeps the old count until its tempo is set again.
    song.samplesPerTick = framesPerTick(audioOutput.outputRate, bpm);
}

Song* loadSong(const char* name, SampleDataHook sampleDataHook, std::string* error) {
    std::string reason;
    Song* song = nullptr;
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
    // The lock is held for the whole reset, so the audio thread never sees a song that is half set
    // up.
    std::lock_guard lock(audioOutput.blockMutex);
    stopSongLocked(*song);
    // Channel i plays through voice i, so the pool must be there and big enough.
    if (!audioOutput.voices || song->channelCount > voiceCount) {
        return false;
    }
    song->globalVolume = song->initialGlobalVolume;
    song->globalVolumeSlide = 0;
    song->nextOrderPosition = -1;
    song->nextRow = -1;
    song->speed = song->defaultSpeed;
    song->row = 0;
    song->orderPosition = 0;
    song->samplesLeft = 0;
    song->tick = 0;
    song->patternDelay = 0;
    // A default bpm of 0 or less leaves bpm and samplesPerTick as they were before this start.
    setTempo(*song, song->defaultBpm);
    try {
        song->channels = allocateChannels(song->channelCount);
    } catch (const std::bad_alloc&) {
        // The song is already unlinked and without channels here, so failing leaves it stopped.
        return false;
    }
    for (std::int32_t i = 0; i < song->channelCount; ++i) {
        song->channels[i].voice = &audioOutput.voices[i];
        song->channels[i].voiceIndex = i;
        // Channels beyond the startPanning entries keep the panning allocateChannels gave them.
        if (static_cast<std::size_t>(i) < song->startPanning.size())
            song->channels[i].panning = song->startPanning[i];
    }
    // The song is linked last, after every field a block reads has been set.
    listAppend(*song, playingSongs);
    song->active = 1;
    return true;
}

bool stopSong(Song* song) {
    if (!song) {
        return false;
    }
    std::lock_guard lock(audioOutput.blockMutex);
    stopSongLocked(*song);
    return true;
}

bool freeSong(Song* song) {
    if (!song) {
        return false;
    }
    std::lock_guard lock(audioOutput.blockMutex);
    // The lock keeps the audio thread from rendering a playing song while its voices and samples
    // are released.
    freeSongLocked(song);
    return true;
}

void freeSample(Sample* sample) {
    if (!sample) {
        return;
    }
    std::lock_guard lock(audioOutput.blockMutex);
    // A voice may be playing this sample, so it is released only between blocks.
    releaseSample(sample);
}
