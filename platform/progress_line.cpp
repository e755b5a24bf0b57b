// Progress lines in place on a terminal and per tenth elsewhere.
#include "platform/progress_line.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool ProgressLine::due(double fraction) {
    if (inPlace) {
        drawn = true;
        return true;
    }
    const int tenth = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 10.0));
    if (tenth <= shownTenth) return false;
    shownTenth = tenth;
    return true;
}

const char* ProgressLine::finish() {
    const bool open = drawn;
    drawn = false;
    return open ? "\n" : "";
}

} // namespace platform
