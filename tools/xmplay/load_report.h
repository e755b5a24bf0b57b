// Loading a file to play or render, with everything said about it: why it cannot be played, the
// load's warnings, and the channels the command line names that the module lacks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/options.h"

// Loads the file; each line said about it ("xmplay: PATH: ...") goes to `err` and, when `said` is
// given, is added to it as well (for the view): with -q only why it cannot be played, with -v also
// what the load found.
LoadedSong loadForPlay(const std::string& path, const XmplayOptions& options, std::ostream& err,
                       std::vector<std::string>* said = nullptr);
