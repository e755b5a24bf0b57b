// The software mixer: every sounding voice resampled into the float mix.
#pragma once

#include <cstdint>

#include "music/list.h"

// Adds frameCount frames of every sounding voice of the list into the float pairs at destination.
// The list is the audio output's, the whole pool in index order; the voices with a sample are
// visited in that order by their bits in soundingVoices. Audio thread only.
void mixVoices(float* destination, ListNode& voiceList, std::int32_t frameCount);
