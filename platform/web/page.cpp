// The calls from the intro's WebAssembly to its page: frames of a recording, the worklet's music.
#include "platform/web/page.h"

#include <emscripten.h>

namespace platform {
namespace {

EM_JS(void, keepFrameInPage,
      (const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch), {
          // Copied out of the WebAssembly memory: a long recording would otherwise grow it past its limit.
          const frame = new Uint16Array(width * height);
          for (let y = 0; y < height; ++y)
              frame.set(new Uint16Array(HEAPU8.buffer, pixels + y * pitch, width), y * width);
          Module.onRecordedFrame(frame, width, height);
      });

EM_JS(void, frameComposedInPage, (double milliseconds), {
    if (Module.onFrameComposed) Module.onFrameComposed(milliseconds);
});

double passStartMs = 0.0;

EM_JS(void, startMusicInPage, (), { Module.onMusicStart(); });

EM_JS(void, stopMusicInPage, (), { Module.onMusicStop(); });

} // namespace

void pageKeepFrame(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch) {
    keepFrameInPage(pixels, width, height, pitch);
}

void notePassStart() {
    passStartMs = emscripten_get_now();
}

void noteFrameShown() {
    frameComposedInPage(emscripten_get_now() - passStartMs);
}

void pageStartMusic() {
    startMusicInPage();
}

void pageStopMusic() {
    stopMusicInPage();
}

} // namespace platform
