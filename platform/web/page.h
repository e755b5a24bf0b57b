// What the browser build says to its page, and what the page tells it: the calls between the intro's
// WebAssembly and the JavaScript of intro.html (web/intro_page.js).
#pragma once

#include <cstdint>

namespace platform {

// Hands one 5-6-5 frame of a recording to the page, which keeps it in its own memory.
void pageKeepFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch);

// Starts and stops the music in the page's audio worklet, which runs an engine of its own.
void pageStartMusic();
void pageStopMusic();

// The time a frame took to compose, reported to the page: from the start of the loop pass that composed it
// (the intro reads its messages first) to its showing.
void notePassStart();
void noteFrameShown();

// Lets the browser run its own tasks (input, drawing, the worklet's messages) before the caller goes on.
void pageYield();

} // namespace platform
