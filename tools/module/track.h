// The intro's song: its instruments, patterns and order list, written down as a tracker musician would.
#pragma once

#include <string>

#include "tools/module/module_description.h"

constexpr int trackBpm = 137;
constexpr int trackSpeed = 6;
constexpr int trackChannels = 10;

// Builds the whole module; false with a message naming the faulty pattern text.
bool composeTrack(ModuleDescription& module, std::string& error);
