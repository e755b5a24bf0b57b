// Formatting of xmplay's status line.
#include "tools/xmplay/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int longestFileName = 28;
constexpr int shortestBar = 10;

std::string shortened(const std::string& name, std::size_t width) {
    if (name.size() <= width) return name;
    return name.substr(0, width - 3) + "...";
}

// The text, then as wide a bar as fits, then the closing text.
std::string withBar(const std::string& text, double fraction, const std::string& tail, int columns) {
    const int room = columns - static_cast<int>(text.size() + tail.size()) - 3;
    if (room < shortestBar) return shortened(text + tail, static_cast<std::size_t>(std::max(columns, 4)));
    return text + " " + progressBar(fraction, room) + tail;
}

double share(double part, double whole) {
    return whole > 0.0 ? std::clamp(part / whole, 0.0, 1.0) : 0.0;
}

} // namespace

std::string formatTime(double seconds) {
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string progressBar(double fraction, int width) {
    const int cells = std::max(width, 0);
    const auto filled = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * cells));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(cells - filled), '-') + "]";
}

std::string playStatusLine(const PlayStatus& status, int columns) {
    char position[96];
    std::snprintf(position, sizeof position, "  order %d/%d  pattern %d  row %d/%d  %s / %s",
                  status.orderPosition, status.orderCount, status.pattern, status.row, status.patternRows,
                  formatTime(status.elapsedSeconds).c_str(), formatTime(status.totalSeconds).c_str());
    return withBar(shortened(status.fileName, longestFileName) + position,
                   share(status.elapsedSeconds, status.totalSeconds), "", columns);
}

std::string renderStatusLine(const std::string& fileName, double doneSeconds, double totalSeconds,
                             int columns) {
    const double fraction = share(doneSeconds, totalSeconds);
    char tail[48];
    std::snprintf(tail, sizeof tail, " %3d%%", static_cast<int>(std::floor(fraction * 100.0)));
    const std::string text = "rendering " + shortened(fileName, longestFileName) + "  " +
                             formatTime(doneSeconds) + " / " + formatTime(totalSeconds);
    return withBar(text, fraction, tail, columns);
}
