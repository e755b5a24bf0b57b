// A module loaded through the library for xmplay, freed on every path, with what went wrong or
// was repaired said in one line each.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "tarnwick/xm.h"

struct SongFreer {
    void operator()(TxmSong* song) const { txmFree(song); }
};
using LoadedSong = std::unique_ptr<TxmSong, SongFreer>;

// Loads the file; on failure writes "xmplay: PATH: reason" to `err` and returns none. Each load
// warning goes to `err` as "xmplay: PATH: warning: ...".
LoadedSong loadSongFile(const std::string& path, std::ostream& err);

// Puts the gain and the muted and soloed channels (counted from 0) on a song just loaded; channels
// it lacks are passed over.
void applyChoices(TxmSong* song, double gainDecibels, std::span<const std::int32_t> muted,
                  std::span<const std::int32_t> solo);

// The file's name without its folder.
std::string fileNameOf(const std::string& path);

// Writes "xmplay: message" and returns exitFailure.
int fail(std::ostream& err, const std::string& message);
