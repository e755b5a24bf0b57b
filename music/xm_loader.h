// The XM module loader: reads an Extended Module through a Stream into a zero-filled Song.
#pragma once

#include <string>

#include "music/song.h"
#include "music/stream.h"

// Fills the song from the stream; false with the reason in `error` when the data is refused.
// On false, whatever was attached to the song is still owned by it (freeSong releases it).
bool loadXm(Song& song, Stream& stream, std::string& error);
