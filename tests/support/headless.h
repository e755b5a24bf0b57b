// Headless set-ups for tests and benchmarks: the whole intro started with no screen, and a bare display
// clipped like the intro's.
#pragma once

#include "display/display_surface.h"
#include "platform/wave_out.h"
#include "tests/support/pixels.h"

// Starts the intro as the program does (headless window, display, content) and shuts it down at the end.
class HeadlessIntro {
  public:
    explicit HeadlessIntro(platform::WaveOutBackend backend = platform::WaveOutBackend::Offline);
    ~HeadlessIntro();
    HeadlessIntro(const HeadlessIntro&) = delete;
    HeadlessIntro& operator=(const HeadlessIntro&) = delete;

    bool started = false; // false: startupFailure() says why
};

// The frame the running intro presented last.
Picture shownFrame();

// Makes screen a headless display of the intro's size whose back buffer is clipped to the screen and
// cleared to 0; false when any step failed.
bool createScreen(DisplaySurface& screen);
