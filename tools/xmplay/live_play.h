// xmplay playing on the audio device: the files one after another, the keys, and the terminal
// view or status line.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "tools/xmplay/options.h"

// Plays the options' files; the view or status line goes to `out` when it is a terminal, errors
// and warnings to `err` (held back while the full-screen view is up). `earlier`: lines already said
// (inputs that could not be read), shown in the view with the first file. Returns the exit code.
int playFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err,
              std::span<const std::string> earlier);
