// The definitions of the intro's music state; music/parts/music_state.h says who owns what.
#include "music/parts/music_state.h"

#include "music/device/device.h"

Device audioOutput;

ListNode playingSongs{&playingSongs, &playingSongs};

StreamCallbacks installedStreamCallbacks;

std::span<const std::uint8_t> memoryStreamBytes;
