// The one-line status of xmplay: position, time and a progress bar, redrawn in place.
#pragma once

#include <cstdint>
#include <string>

// "m:ss", or "h:mm:ss" from an hour on; negative times count as 0.
std::string formatTime(double seconds);

// `width` cells between brackets, the share `fraction` (0 to 1) of them filled.
std::string progressBar(double fraction, int width);

struct PlayStatus {
    std::string fileName; // without its folder
    std::int32_t orderPosition = 0;
    std::int32_t orderCount = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
    std::int32_t patternRows = 0;
    double elapsedSeconds = 0.0;
    double totalSeconds = 0.0;
};

// The status while playing, at most `columns` characters wide.
std::string playStatusLine(const PlayStatus& status, int columns);

// The progress of an offline render, at most `columns` characters wide.
std::string renderStatusLine(const std::string& fileName, double doneSeconds, double totalSeconds,
                             int columns);
