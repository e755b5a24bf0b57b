// The player interface: song lifecycle, tempo and the list of playing songs.
// Every operation here runs on the main thread, except setTempo, which the replay engine also
// calls on the audio thread inside a tick.
#pragma once

#include <cstdint>
#include <string>

#include "music/list.h"
#include "music/music_state.h"
#include "music/song.h"
#include "music/stream.h"

// Loads a module through the installed stream callbacks. Returns none on failure and, when
// `error` is given, says why there. Free the result with freeSong.
Song* loadSong(const char* name, SampleDataHook sampleDataHook, std::string* error = nullptr);

// Starts (or restarts from the beginning) a loaded song; false with no song, no open audio output,
// or more channels than voices.
bool startSong(Song* song);
// Unlinks the song and silences its voices; false only with no song.
bool stopSong(Song* song);
// Stops the song and releases it with everything it owns; false only with no song.
bool freeSong(Song* song);
// Releases a sample and its data; nothing with no sample.
void freeSample(Sample* sample);

// Sets `bpm` and the output frames per tick; a bpm of 0 or less keeps the previous tempo.
void setTempo(Song& song, std::int32_t bpm);

// Frames per tick for a bpm at an output rate: floor(rate x 5 / (2 x bpm)).
std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm);

// The tick handler of a song with no replay engine attached: it does nothing.
void idleTick(Song& song);
