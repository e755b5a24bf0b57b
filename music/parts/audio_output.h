// The intro's audio output: the one device, opened once the stream callbacks are installed, that the
// playing songs' players are attached to.
#pragma once

#include <cstdint>

#include "music/device/device.h"
#include "music/parts/music_state.h"

// Opens the device with the 20-block ring and starts the audio thread. With the offline backend no
// thread is started: the caller drives the output with audioThreadPass or renderOfflineFrames.
// False without installed stream callbacks or when the device cannot be opened.
bool openAudioOutput(std::int32_t rate, platform::WaveOutBackend backend = platform::WaveOutBackend::Device);

// Whether the system took the audio device away while the output was open (see waveOutLost).
bool audioOutputLost();

// Stops the thread and releases the device and buffers; the playing songs stay linked but silent.
// Harmless when nothing is open.
void closeAudioOutput();

// One pass of the audio thread (devicePass on the output).
bool audioThreadPass();

// Offline backend: renderOfflineFrames on the output.
void renderOfflineFrames(std::int16_t* played, std::int32_t frames);
