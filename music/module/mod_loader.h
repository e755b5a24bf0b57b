// The MOD loader: reads a ProTracker-family module (M.K., M!K!, FLT4, FLT8, 1 to 32 channels, and
// 15-sample Soundtracker files recognised by their content) through a Stream into a fresh Module.
#pragma once

#include <string>

#include "music/module/module.h"
#include "music/module/stream.h"

// Fills the module from the stream; false with the reason in `error` when the bytes are not a MOD the
// engine can play. On false, whatever was attached to the module is still owned by it.
bool loadMod(Module& module, Stream& stream, std::string& error);
