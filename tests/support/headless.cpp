// Headless intro and display set-ups shared by the tests and benchmarks.
#include "tests/support/headless.h"

#include "app/content.h"
#include "app/intro_settings.h"
#include "app/intro_shell.h"
#include "display/screen.h"

// The headless window is made first with the intro's procedure. initIntro runs only if that window
// exists, and started is true only when initIntro returns 1.
HeadlessIntro::HeadlessIntro(platform::WaveOutBackend backend) {
    platform::WindowRequest request;
    request.width = screenWidth;
    request.height = screenHeight;
    request.procedure = windowProc;
    request.headless = true;
    mainWindow = platform::Window::create(request);
    IntroOptions options;
    options.headless = true;
    options.audioBackend = backend;
    started = mainWindow != nullptr && initIntro(options) == 1;
}

// Shuts down in reverse order: the intro first, then the window it was started on.
HeadlessIntro::~HeadlessIntro() {
    shutdownIntro();
    mainWindow.reset();
}

// Reads the intro's primary surface, so the intro must have started.
Picture shownFrame() {
    return readPicture(*display.primary);
}

bool createScreen(DisplaySurface& screen) {
    // Each step returns 1 on success and any failure stops the set-up; the clip list covers the
    // whole screen.
    if (screen.create(nullptr, screenWidth, screenHeight, screenBitsPerPixel, 0) != 1) return false;
    const platform::ClipRect whole{0, 0, screenWidth, screenHeight};
    if (screen.setClipList(1, &whole) != 1) return false;
    return screen.fill(0) == 1;
}
