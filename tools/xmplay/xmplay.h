// xmplay's program logic: play XM files on the audio device, or render them to a WAV file or raw
// PCM, each to its end, through the tarnwick-xm library.
#pragma once

#include <ostream>
#include <span>
#include <string>

// Exit codes.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1; // a file or device that cannot be used
constexpr int exitUsage = 2;   // a command line that cannot be understood

// The whole program over the arguments after its name. The view, the status line, reports and
// rendered sound for standard output go to `out`; errors and warnings to `err`, one line each.
// Returns the exit code.
int runXmplay(std::span<const std::string> args, std::ostream& out, std::ostream& err);
