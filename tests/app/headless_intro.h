// A started intro with no screen and the offline audio device, and whole-frame pixel access for the app
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/content.h"
#include "app/intro_shell.h"

// Starts the intro as the program does (headless window, display, content) and shuts it down at the end.
class HeadlessIntro {
  public:
    explicit HeadlessIntro(platform::WaveOutBackend backend = platform::WaveOutBackend::Offline) {
        platform::WindowRequest request;
        request.width = 640;
        request.height = 480;
        request.procedure = windowProc;
        request.headless = true;
        mainWindow = platform::Window::create(request);
        IntroOptions options;
        options.headless = true;
        options.audioBackend = backend;
        started = mainWindow != nullptr && initIntro(options) == 1;
    }
    ~HeadlessIntro() {
        shutdownIntro();
        mainWindow.reset();
    }
    HeadlessIntro(const HeadlessIntro&) = delete;
    HeadlessIntro& operator=(const HeadlessIntro&) = delete;

    bool started = false;
};

// Every pixel of a surface, row by row without padding.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;

    std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline Picture readPicture(platform::PixelSurface& surface) {
    Picture picture;
    picture.width = surface.width();
    picture.height = surface.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    std::int32_t pitch = 0;
    const std::uint8_t* bits = surface.lock(pitch);
    if (bits == nullptr) return {};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)],
                    bits + static_cast<std::ptrdiff_t>(pitch) * y,
                    static_cast<std::size_t>(picture.width) * 2);
    }
    surface.unlock();
    return picture;
}

// The frame last presented.
inline Picture shownFrame() {
    return readPicture(*display.primary);
}
