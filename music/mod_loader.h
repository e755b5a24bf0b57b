// The MOD loader: reads a ProTracker-family module (M.K., M!K!, FLT4, FLT8, 1 to 32 channels, and
// 15-sample Soundtracker files recognised by their content) through a Stream into a zero-filled Song.
#pragma once

#include <string>

#include "music/song.h"
#include "music/stream.h"

// Fills the song from the stream; false with the reason in `error` when the bytes are not a MOD the
// engine can play. On false, whatever was attached to the song is still owned by it (freeSong
// releases it).
bool loadMod(Song& song, Stream& stream, std::string& error);
