// The intro's audio output over the one device.
#include "music/parts/audio_output.h"

#include "music/parts/stream_callbacks.h"
#include "platform/process_end.h"

bool openAudioOutput(std::int32_t rate, platform::WaveOutBackend backend) {
    if (!streamCallbacksInstalled()) {
        return false;
    }
    closeAudioOutput();
    // A process ending while the output is open (exit, or quick_exit when the display is lost) stops the
    // thread and closes the device first: neither may outlive the buffers they use.
    static const bool closedAtExit = platform::callAtProcessEnd(closeAudioOutput);
    (void)closedAtExit;
    return openDevice(audioOutput, rate, backend);
}

bool audioOutputLost() {
    return deviceLost(audioOutput);
}

void closeAudioOutput() {
    closeDevice(audioOutput);
}

bool audioThreadPass() {
    return devicePass(audioOutput);
}

void renderOfflineFrames(std::int16_t* played, std::int32_t frames) {
    renderOfflineFrames(audioOutput, played, frames);
}
