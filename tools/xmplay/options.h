// xmplay's command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "music/output_format.h"

constexpr std::int32_t lowestPlayRate = 8000;
constexpr std::int32_t highestPlayRate = highestOutputRate;
constexpr std::int32_t defaultPlayRate = 32000;
constexpr std::int32_t maxLoops = 100;
// Longest output: three hours keeps a WAV at 96000 Hz below the format's 4 GiB.
constexpr double maxPlaySeconds = 3 * 3600.0;

struct XmplayOptions {
    std::string modulePath;
    std::string wavPath;  // empty: play on the audio device
    double seconds = 0.0; // a cap on the length; 0 for none
    std::int32_t loops = 1;
    std::int32_t rate = defaultPlayRate;
    bool info = false;
    bool help = false;
};

// Parses the arguments after the program name; false with a one-line reason in `error`.
bool parseOptions(std::span<const std::string> args, XmplayOptions& options, std::string& error);

// The --help text.
std::string usageText();
