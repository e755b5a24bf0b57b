// Opening a module file for the player: a clear reason for every file that cannot be played.
#pragma once

#include <cstdint>
#include <string>

#include "music/song.h"

// Largest module file accepted; the file stream reads at most 2 GiB anyway.
constexpr std::int64_t maxModuleFileBytes = std::int64_t{1} << 30;

// Installs the checked file routines as the stream callbacks (the audio output needs some).
void useModuleFileStreams();

// Loads the XM file at `path` through the checked file routines. On failure returns none with
// one line in `error` saying what is wrong: the file is missing, unreadable, a directory, empty,
// not an XM module, or declares more than the loader takes. A file that ends before the data
// it declares loads with zeroes in place of the missing bytes, whose number goes to
// `missingBytes` when given (0 for a whole file). Free the song with freeSong.
Song* loadModuleFile(const std::string& path, SampleDataHook hook, std::string& error,
                     std::int64_t* missingBytes = nullptr);

// The one line xmplay prints about a file that ended early.
std::string truncationWarning(std::int64_t missingBytes);
