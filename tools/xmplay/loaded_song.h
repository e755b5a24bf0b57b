// A module loaded through the library for xmplay, freed on every path, with what went wrong or
// was repaired said in one line each.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "tarnwick/xm.h"
#include "tools/xmplay/options.h"

struct SongFreer {
    void operator()(TxmSong* song) const { txmFree(song); }
};
using LoadedSong = std::unique_ptr<TxmSong, SongFreer>;

// Loads the file; on failure writes "xmplay: PATH: reason" to `err` and returns none. Each load
// warning goes to `err` as "xmplay: PATH: warning: ...".
LoadedSong loadSongFile(const std::string& path, std::ostream& err);

// Puts the options' gain, muted and soloed channels on the song (channels it lacks are skipped).
void applyChoices(TxmSong* song, const XmplayOptions& options);

// The file's name without its folder.
std::string fileNameOf(const std::string& path);

// Writes "xmplay: message" and returns exitFailure.
int fail(std::ostream& err, const std::string& message);
