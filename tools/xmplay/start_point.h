// Where each file starts: --start's time, or the first time --start-order's entry plays.
#pragma once

#include <cstdint>
#include <string>

#include "tarnwick/xm.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/options.h"

// A player of the module for the options' passes, already at the file's start point (its start
// without --start or --start-order), and in `frame` the frame it starts at. None, with a one-line
// reason, when the song never gets there or no player can be made.
PlayerHandle playerAtStart(const TxmModule* module, const XmplayOptions& options, std::int64_t& frame,
                           std::string& reason);
