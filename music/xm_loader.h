// The XM module loader: reads an Extended Module through a Stream into a zero-filled Song.
#pragma once

#include <cstdint>
#include <string>

#include "music/song.h"
#include "music/stream.h"

// Limits on what a module may say; a file beyond them is refused with a reason.
constexpr std::int32_t maxChannels = 256; // channel i plays through voice i of 256
constexpr std::int32_t maxPatterns = 256; // in the file's header
constexpr std::int32_t maxPatternRows = 256;
constexpr std::int32_t maxInstruments = 128; // cells name instruments 1 to 128
constexpr std::int32_t maxSongLength = 256;  // entries of the order table
// Rows given to a pattern that the order table names but the file lacks, or that has 0 rows.
constexpr std::int32_t defaultPatternRows = 64;
// Most steps per envelope value; y values above it are lowered to it.
constexpr std::uint16_t maxEnvelopeValue = 64;
// Highest default volume of a sample.
constexpr std::uint8_t maxSampleVolume = 64;

// Fills the song from the stream; false with the reason in `error` when the data is refused.
// On false, whatever was attached to the song is still owned by it (freeSong releases it).
bool loadXm(Song& song, Stream& stream, std::string& error);

// Puts the element playback continues with after the loop end at index loopStart + loopLength,
// keeping the replaced value in savedSample (restored first when the guard was applied before).
void applyLoopGuard(Sample& sample);
