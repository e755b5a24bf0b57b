// Where each file starts: --start's time, or the first time --start-order's entry plays.
#pragma once

#include <cstdint>
#include <string>

#include "tarnwick/xm.h"
#include "tools/xmplay/options.h"

// The frame the song starts at, 0 without --start or --start-order; -1 with a one-line reason when
// the song never gets there. The song is left stopped.
std::int64_t startFrame(TxmSong* song, const XmplayOptions& options, std::string& reason);
