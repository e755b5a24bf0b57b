// Window procedure, start-up and shut-down around the display, and the message loop with frame pacing.
#include "app/intro_shell.h"

#include "app/content.h"
#include "app/frame.h"
#include "app/intro_settings.h"
#include "app/startup_failure.h"
#include "platform/clock.h"
#include "platform/error.h"

// Owned here and reset only after shutdownIntro, since initIntro builds the display on
// mainWindow.get() and so needs the window to exist first.
std::unique_ptr<platform::Window> mainWindow;
// Tick read just after the last frame was composed; runMessageLoop sets it once before its first
// pass.
std::uint32_t lastFrameTick = 0;

namespace {
// Where there is no screen, a recording still shows the intro.
constexpr const char* noScreenHint = "; or try --record DIR to render it to files";
} // namespace

bool frameDue(std::uint32_t now, std::uint32_t lastFrame) {
    // Strictly more than the interval: exactly 25 ms is not due yet. Across the wrap, lastFrame =
    // 4294967290 and now = 20 give a difference of 26, so a frame is due.
    return static_cast<std::uint32_t>(now - lastFrame) > frameIntervalMs;
}

std::int64_t windowProc(platform::Window& window, const platform::Message& message) {
    switch (message.kind) {
    case platform::MessageKind::Create:
    case platform::MessageKind::Paint:
        return 0;
    case platform::MessageKind::Destroy:
        window.postQuitMessage(0);
        return 0;
    case platform::MessageKind::KeyDown:
        // Escape asks the window to go; its Destroy handling then ends the loop.
        if (message.wParam == platform::KeyEscape) window.postMessage(platform::MessageKind::Destroy);
        // Escape still reaches the default procedure after the Destroy is posted.
        return platform::defaultWindowProcedure(window, message);
    default:
        return platform::defaultWindowProcedure(window, message);
    }
}

int initIntro(const IntroOptions& options) {
    if (display.create(mainWindow.get(), screenWidth, screenHeight, screenBitsPerPixel,
                       options.windowed ? 1 : 0) == 0) {
        noteStartupFailure("cannot set up the display: " + platform::lastError() + noScreenHint);
        return 0;
    }
    const platform::ClipRect screen{0, 0, screenWidth, screenHeight};
    // A single clip rectangle that covers the whole screen.
    display.setClipList(1, &screen);
    platform::showCursor(false);
    // Resetting before the content starts means any run begins in the scroller phase with the
    // strips and angles at rest.
    resetSequence();
    return initContent(options.audioBackend);
}

int shutdownIntro() {
    shutdownContent();
    display.release();
    return 1;
}

std::int32_t runMessageLoop(platform::Window& window, bool running, const LoopHooks& hooks) {
    // Taken before the first pass, so the first frame comes only once more than one interval has
    // passed.
    lastFrameTick = platform::tickCount();
    platform::Message message;
    for (;;) {
        if (hooks.beforePass) hooks.beforePass(hooks.context);
        if (window.peekMessage(message)) {
            // Only the quit message leaves the loop, and its wParam becomes the exit code.
            if (message.kind == platform::MessageKind::Quit) return static_cast<std::int32_t>(message.wParam);
            window.dispatchMessage(message);
        }
        if (frameDue(platform::tickCount(), lastFrameTick)) {
            if (running) {
                composeFrame();
                noticeLostAudio();
                if (hooks.afterFrame) hooks.afterFrame(hooks.context);
            }
            // Read again after composing, so the next frame is due one interval after this one
            // finished. When not running, the tick still moves and nothing is drawn.
            lastFrameTick = platform::tickCount();
        }
    }
}

int runIntro(const IntroOptions& options) {
    clearStartupFailure();
    platform::WindowRequest request;
    request.title = windowTitle;
    request.className = windowClassName;
    request.width = screenWidth;
    request.height = screenHeight;
    request.popup = !options.windowed;
    request.iconId = iconResourceId;
    request.procedure = windowProc;
    request.headless = options.headless;
    mainWindow = platform::Window::create(request);
    if (!mainWindow) {
        noteStartupFailure("cannot open a window: " + platform::lastError() + noScreenHint);
        return 1;
    }
    const bool running = initIntro(options) != 0;
    // A failed start posts the quit at once, so the loop returns on its first message without
    // composing any frame.
    if (!running) mainWindow->postQuitMessage(0);
    std::int32_t exitCode = runMessageLoop(*mainWindow, running, options.hooks);
    // The same shutdown runs whether start-up worked or not. It comes before the window is reset
    // because the display was made on that window.
    shutdownIntro();
    mainWindow.reset();
    // A failed start returns 1 and ignores the quit message's code of 0.
    return running ? exitCode : 1;
}
