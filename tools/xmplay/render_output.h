// xmplay's renders: the files one after another as fast as the engine goes, into one WAV file,
// a WAV on standard output, or raw PCM on standard output.
#pragma once

#include <ostream>

#include "tools/xmplay/options.h"

// Renders the options' files to their output (standard output is `out`); progress, reports and
// errors go to `err`. Returns the exit code.
int renderFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err);
