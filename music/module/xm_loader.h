// The XM module loader: reads an Extended Module through a Stream into a Module.
#pragma once

#include <cstdint>
#include <string>

#include "music/module/module.h"
#include "music/module/stream.h"

// Limits on what a module may say; a file beyond them is refused with a reason.
constexpr std::int32_t maxChannels = 256;   // channel i plays through voice i of 256
constexpr std::int32_t maxSongLength = 256; // entries of the order table
// What one module may allocate for pattern cells and sample data together. Real modules need a
// few MiB (the largest we know, a few tens); the bound keeps a file that declares gigabytes of
// samples or 65535 patterns of 65535 rows from taking the machine's memory, since a truncated
// file keeps what it declares.
constexpr std::uint64_t maxModuleBytes = std::uint64_t{256} << 20;
// The most instrument records: the file's count is 16-bit signed, a negative one loads none.
constexpr std::int32_t maxInstrumentRecords = INT16_MAX;
// Rows given to a pattern that the order table names but the file lacks, or that has 0 rows.
constexpr std::int32_t defaultPatternRows = 64;
// Most steps per envelope value; y values above it are lowered to it.
constexpr std::uint16_t maxEnvelopeValue = 64;

// Fills a fresh module from the stream; false with the reason in `error` when the data is refused.
// On false, whatever was attached to the module is still owned by it. `hook`, when given, supplies
// the sample data in place of the file's.
bool loadXm(Module& module, Stream& stream, std::string& error, SampleDataHook hook = nullptr);

// Puts the element playback continues with after the loop end at index loopStart + loopLength,
// keeping the replaced value in savedSample (restored first when the guard was applied before).
void applyLoopGuard(Sample& sample);
