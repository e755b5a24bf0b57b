// xmplay's program logic: play an XM file on the audio device or render it to a WAV file, to
// its end, on the intro's music engine.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "music/song.h"

// Exit codes.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1; // a file or device that cannot be used
constexpr int exitUsage = 2;   // a command line that cannot be understood

// Receives each rendered run of interleaved left, right samples; false ends the render after it.
using PcmSink = std::function<bool(std::span<const std::int16_t> samples)>;

// Plays a loaded song on the open offline audio output block by block, straight from the mixer
// (without the device's latency), until the song has played `passes` times, `frameLimit`
// frames are done or the sink says stop, and hands every block to `sink`. Returns the frames rendered,
// or -1 when the song cannot be started.
std::int64_t renderLoadedSong(Song& song, std::int32_t passes, std::int64_t frameLimit, const PcmSink& sink);

// The whole program over the arguments after its name; the status line and reports go to `out`,
// errors to `err`, one line each. Returns the exit code.
int runXmplay(std::span<const std::string> args, std::ostream& out, std::ostream& err);
