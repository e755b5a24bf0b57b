// The definitions of the music subsystem's global state; music/music_state.h says who owns what.
#include "music/music_state.h"

#include "music/audio_output.h"

AudioOutput audioOutput;

ListNode playingSongs{&playingSongs, &playingSongs};

StreamCallbacks installedStreamCallbacks;

std::span<const std::uint8_t> memoryStreamBytes;
