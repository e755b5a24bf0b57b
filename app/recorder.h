// Recording the intro: the live loop run headless on a simulated clock, every frame and the sound to files.
#pragma once

#include <cstdint>
#include <string>

#include "app/intro_shell.h"

struct RecordOptions {
    std::string directory;     // made when missing; gets frame-00001.png ..., intro.wav and intro.mp4
    std::int32_t seconds = 30; // simulated length of the run
    bool writeFiles = true;    // false: a soak run, the very same loop with nothing kept or written
    // Called at the end of every pass (after the clock, device and audio pass moved) and right after every
    // composed frame: what a soak measures with.
    LoopHooks observer;
};

// Lengths a recording may have: an hour of sound is already 460 MB held until the WAV is written.
constexpr std::int32_t minRecordSeconds = 1;
constexpr std::int32_t maxRecordSeconds = 3600;

// Reads a whole number of seconds in that range, the whole of text; false leaves seconds as it was.
bool parseSeconds(const char* text, std::int32_t& seconds);

struct RecordResult {
    std::uint32_t frames = 0; // frames composed
    bool video = false;       // intro.mp4 was made
    bool ffmpegFound = false; // ffmpeg is on the PATH
};

// Runs the intro with no window and no sound device: the tick count moves 1 ms per loop pass, the
// offline wave-out device plays the frames of that millisecond in step with it and the audio pass runs
// every 2 ms, so the frames and blocks are those of a live run, identical on every run. Shows a progress
// line on stderr. Returns 0; or 1 with one line in error, or with startupFailure() set when start-up
// failed.
int recordIntro(const RecordOptions& options, RecordResult& result, std::string& error);

// The full path of an executable regular file of that name in a PATH-style list; empty when none.
std::string findProgram(const std::string& name, const char* searchPath);
