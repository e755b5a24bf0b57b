// xmplay's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/xmplay/sound_choices.h"

constexpr std::int32_t lowestPlayRate = 8000;
constexpr std::int32_t highestPlayRate = 96000; // the library's highest
constexpr std::int32_t defaultPlayRate = 32000;
constexpr std::int32_t maxLoops = 100;
// Longest output: three hours keeps a WAV at 96000 Hz below the format's 4 GiB.
constexpr double maxPlaySeconds = 3 * 3600.0;
// The gain the library takes, in decibels.
constexpr double lowestGain = -60.0;
constexpr double highestGain = 24.0;
// The device's ring in milliseconds, in whole 20 ms blocks. By default keys are heard within 0.1 s: the ring
// and the audio system's own buffer (at most 10 ms) together hold at most 70 ms.
constexpr std::int32_t defaultBufferMilliseconds = 40;
constexpr std::int32_t lowestBufferMilliseconds = 40;
constexpr std::int32_t highestBufferMilliseconds = 1000;
// The WAV path that stands for standard output.
constexpr const char* standardOutputName = "-";

struct XmplayOptions {
    std::vector<std::string> modulePaths; // played one after another
    std::string wavPath;                  // empty: no WAV; "-": the WAV to standard output
    bool rawOutput = false;               // --stdout: raw 16-bit stereo PCM to standard output
    double seconds = 0.0;                 // a cap on the length of each file; 0 for none
    std::int32_t loops = 1;
    std::int32_t rate = defaultPlayRate;
    double gainDecibels = 0.0;
    std::int32_t bufferMilliseconds = defaultBufferMilliseconds; // --buffer: the device's ring
    std::vector<std::int32_t> mutedChannels;                     // counted from 0
    std::vector<std::int32_t> soloChannels;
    bool info = false;
    bool json = false; // --info as JSON
    bool noUi = false; // the status line instead of the terminal view
    bool help = false;
    bool shuffle = false;         // the files in a random order
    double startSeconds = 0.0;    // --start: where each file starts
    std::int32_t startOrder = -1; // --start-order: the order entry each file starts at; -1 for none
    bool quiet = false;           // -q: errors only
    bool verbose = false;         // -v: the load's details too
    SoundChoices sound;           // --interpolation, --stereo, --tempo, --pitch

    // Rendering as fast as possible instead of playing on the device.
    bool renders() const { return !wavPath.empty() || rawOutput; }
};

// Parses the arguments after the program name; false with a one-line reason in `error`.
bool parseOptions(std::span<const std::string> args, XmplayOptions& options, std::string& error);

// A time as --start takes it: seconds ("75", "7.5"), "M:SS" or "H:MM:SS" (the seconds may have a
// fraction); false when it is none of these or longer than the longest output.
bool parseTime(const std::string& text, double& seconds);

// The frames each file plays at most: its --seconds, or the longest output.
std::int64_t frameCap(const XmplayOptions& options);

// The --help text.
std::string usageText();
