// The music subsystem's global state, all of it, and which thread owns what.
//
// - audioOutput: opened and closed on the main thread. While it is open the audio thread fills
//   its ring, mix buffer and voices, holding audioOutput.blockMutex for each block; the main
//   thread takes that mutex before it touches voices, channels, songs or samples.
// - playingSongs: linked and unlinked on the main thread under audioOutput.blockMutex; walked by
//   the audio thread inside a block.
// - installedStreamCallbacks and memoryStreamBytes: main thread only (set before loading;
//   read by loadSong and openAudioOutput).
#pragma once

#include <cstdint>
#include <span>

#include "music/list.h"
#include "music/stream.h"

struct AudioOutput;

// The one audio output of the process (music/audio_output.h).
extern AudioOutput audioOutput;

// Every song being played, in the order they were started; the audio thread walks it per block.
extern ListNode playingSongs;

// The routines module data is read through: all set or all empty.
extern StreamCallbacks installedStreamCallbacks;

// The bytes the memory stream serves (music/resource_stream.h).
extern std::span<const std::uint8_t> memoryStreamBytes;
