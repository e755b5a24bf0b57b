// The intro's spine: window procedure, start-up and shut-down around the display, and the paced loop.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wave_out.h"
#include "platform/window.h"

// What a simulated run adds to the loop; the live run leaves both empty. beforePass runs first in every
// pass (a recorder moves its clock and audio device there); afterFrame runs after every composed frame.
struct LoopHooks {
    void (*beforePass)(void* context) = nullptr;
    void (*afterFrame)(void* context) = nullptr;
    void* context = nullptr;
};

struct IntroOptions {
    bool windowed = false; // a plain window instead of the full screen
    bool headless = false; // no screen at all: frames only flip into memory (tests, recording)
    platform::WaveOutBackend audioBackend = platform::WaveOutBackend::Device; // Silent for --mute
    LoopHooks hooks;
};

// A frame is due when more than this many milliseconds passed since the tick read after the last one.
constexpr std::uint32_t frameIntervalMs = 25;

extern std::unique_ptr<platform::Window> mainWindow;
extern std::uint32_t lastFrameTick;

// The pacing test, on the 32-bit tick count: the unsigned difference survives the wrap past 2^32.
bool frameDue(std::uint32_t now, std::uint32_t lastFrame);

std::int64_t windowProc(platform::Window& window, const platform::Message& message);

// Creates the display, clips it to the screen, hides the cursor, puts the sequence at its start and
// starts the content; 1, or 0 when a step that must succeed failed (its reason is in startupFailure(), from
// app/startup_failure.h).
int initIntro(const IntroOptions& options);
// Stops the content and releases the display; copes with anything that was never started. Returns 1.
int shutdownIntro();

// Handles at most one message per pass and composes a frame whenever one is due, until the quit
// message; returns its exit code. Frames are composed only when running is true.
std::int32_t runMessageLoop(platform::Window& window, bool running, const LoopHooks& hooks = {});

// The whole program: window, start-up, loop, shut-down. 0 after a normal run; 1 when start-up
// failed, after the same full shut-down.
int runIntro(const IntroOptions& options);
