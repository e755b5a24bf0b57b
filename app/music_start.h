// The intro's music: its module started on the audio output, and stopped again. The build picks where a
// live run's music plays: on this program's engine (music_start.cpp) or, in the browser, in the page's
// audio worklet (music_start_page.cpp).
#pragma once

#include "platform/wave_out.h"

// False when the audio output cannot open, with the reason in platform::lastError(). A module that does
// not load leaves the output open and silent.
bool startMusic(platform::WaveOutBackend backend);
// Stops whatever startMusic started; harmless when nothing was.
void stopMusic();

// The same on this program's own engine, whichever build: recordings, and the worklet's own instance.
bool startEngineMusic(platform::WaveOutBackend backend);
void stopEngineMusic();
