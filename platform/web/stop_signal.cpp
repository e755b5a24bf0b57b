// A page gets no signals: the intro ends by Escape or when the page goes away.
#include "platform/stop_signal.h"

namespace platform {

void catchStopSignals() {}

int stopSignal() {
    return 0;
}

void keepSdlOffSignals() {}

} // namespace platform
