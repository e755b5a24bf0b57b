// Progress lines in place on a terminal and per tenth elsewhere.
#include "platform/progress_line.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::string ProgressLine::update(double fraction, const std::string& text) {
    if (inPlace) {
        drawn = true;
        return "\r" + text + "\x1b[K";
    }
    const int tenth = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 10.0));
    if (tenth <= shownTenth) return {};
    shownTenth = tenth;
    return text + "\n";
}

std::string ProgressLine::finish() {
    const bool open = drawn;
    drawn = false;
    return open ? "\n" : "";
}

} // namespace platform
