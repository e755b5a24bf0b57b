// Formatting of xmplay's status line.
#include "tools/xmplay/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/xmplay/line_layout.h"

namespace {

// The limit passed to shortenedName for the file-name field.
constexpr int longestFileName = 28;
// A bar with fewer cells than this is left out entirely.
constexpr int shortestBar = 10;

// The fields by priority, then as wide a bar as fits, then the closing text.
std::string withBar(const std::vector<LineField>& fields, double fraction, const std::string& tail,
                    int columns) {
    const std::string text = layoutLine(fields, columns - static_cast<int>(tail.size()));
    // The 3 is the space before the bar and its two brackets. With 80 columns, 50 of text and a
    // 5-character tail, room is 22, and 50 + 1 + 24 + 5 fills all 80.
    const int room = columns - static_cast<int>(text.size() + tail.size()) - 3;
    if (room < shortestBar) return text + tail;
    return text + " " + progressBar(fraction, room) + tail;
}

double share(double part, double whole) {
    // 0 when the whole is unknown (0 or less); otherwise the share, clamped to 0 through 1.
    return whole > 0.0 ? std::clamp(part / whole, 0.0, 1.0) : 0.0;
}

} // namespace

std::string formatTime(double seconds) {
    // Times are floored, so 59.9 s shows "0:59" and 3725 s shows "1:02:05".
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
    // A fraction of 0.5 over 10 cells gives five '#' and five '-'. The clamp keeps the filled
    // cells within the width.
    const auto filled = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * cells));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(cells - filled), '-') + "]";
}

std::string playStatusLine(const PlayStatus& status, int columns) {
    const std::vector<LineField> fields{
        {shortenedName(status.fileName, longestFileName), 2, true},
        {"order " + std::to_string(status.orderPosition) + "/" + std::to_string(status.orderCount), 4},
        {"pattern " + std::to_string(status.pattern), 3},
        {"row " + std::to_string(status.row) + "/" + std::to_string(status.patternRows), 5},
        {formatTime(status.elapsedSeconds) + " / " + formatTime(status.totalSeconds), 6},
    };
    return withBar(fields, share(status.elapsedSeconds, status.totalSeconds), "", columns);
}

std::string renderStatusLine(const std::string& fileName, double doneSeconds, double totalSeconds,
                             int columns) {
    const double fraction = share(doneSeconds, totalSeconds);
    char tail[48];
    // The percentage is floored, so 99.9 % still shows 99 until the render is done.
    std::snprintf(tail, sizeof tail, " %3d%%", static_cast<int>(std::floor(fraction * 100.0)));
    const std::vector<LineField> fields{
        {"rendering", 2},
        {shortenedName(fileName, longestFileName), 3, true, true},
        {formatTime(doneSeconds) + " / " + formatTime(totalSeconds), 5},
    };
    return withBar(fields, fraction, tail, columns);
}
