// The intro's player interface over the engine's objects: a Song is a loaded Module with the Player
// that plays it on the one audio output, and the calls of its lifecycle. Every operation here runs on
// the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/module/module.h"
#include "music/parts/list.h"
#include "music/player/player.h"

// The links come first so a Song is a list node of `playingSongs`.
struct Song : ListNode {
    std::unique_ptr<Module> module;
    std::unique_ptr<Player> player; // while playing
    std::uint8_t active = 0;        // 1 while in playingSongs
};

// Loads a module through the installed stream callbacks. Returns none on failure and, when
// `error` is given, says why there. Free the result with freeSong.
Song* loadSong(const char* name, SampleDataHook sampleDataHook, std::string* error = nullptr);

// Starts (or restarts from the beginning) a loaded song on the audio output, playing for ever;
// false with no song, no open audio output, or more channels than voices.
bool startSong(Song* song);
// Takes the song off the output and unlinks it; false only with no song.
bool stopSong(Song* song);
// Stops the song and releases it with everything it owns; false only with no song.
bool freeSong(Song* song);
// Releases a sample and its data; nothing with no sample.
void freeSample(Sample* sample);
