// A whole headless run on a simulated clock: frames paced by the tick count, Escape ending it; and a failed
// start-up.
#include <gtest/gtest.h>

#include "app/content.h"
#include "app/intro_shell.h"
#include "app/startup_failure.h"
#include "platform/clock.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/pixels.h"

namespace {

// Every read of the simulated clock moves it on by 5 ms; at 2000 ms it presses Escape once.
std::uint32_t simulatedNow = 0;
std::uint32_t framesWhenEscapePressed = 0;
std::uint16_t frontPixelWhenEscapePressed = 0;

std::uint32_t clockThatPressesEscape() {
    simulatedNow += 5;
    if (simulatedNow == 2000) {
        framesWhenEscapePressed = display.directDraw->framesShown;
        frontPixelWhenEscapePressed = readPixel(*display.primary, 10, 10);
        mainWindow->postMessage(platform::MessageKind::KeyDown, platform::KeyEscape);
    }
    return simulatedNow;
}

// A background whose every pixel shows palette index 7.
std::vector<std::uint8_t> flatBackground() {
    return makeBmp8(640, 480, codePalette(), std::vector<std::uint8_t>(640 * 480, 7));
}

} // namespace

TEST(IntroRun, FramesFollowThePacingUntilEscapeEndsTheRunWithExitCode0) {
    TestResources resources;
    resources.add(platform::ResourceKind::Bitmap, 101, flatBackground());
    simulatedNow = 0;
    platform::setTickSource(clockThatPressesEscape);
    IntroOptions options;
    options.headless = true;
    options.audioBackend = platform::WaveOutBackend::Silent;
    const int exitCode = runIntro(options);
    platform::setTickSource(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(startupFailure(), "");
    // The clock moves 5 ms a read, so a frame comes every 6 reads (30 ms > 25 ms) plus the read after it:
    // one frame per 35 ms from the first read at 5 ms up to 2000 ms.
    EXPECT_EQ(framesWhenEscapePressed, (2000u - 5u) / 35u);
    EXPECT_EQ(frontPixelWhenEscapePressed, paletteCode(7));
    EXPECT_EQ(display.directDraw, nullptr);
    EXPECT_EQ(mainWindow, nullptr);
}

TEST(IntroRun, AMissingBackgroundFailsStartUpWithOneLineAndExitCode1AfterShutDown) {
    TestResources resources;
    resources.add(platform::ResourceKind::Bitmap, 999, flatBackground());
    IntroOptions options;
    options.headless = true;
    options.audioBackend = platform::WaveOutBackend::Silent;
    EXPECT_EQ(runIntro(options), 1);
    EXPECT_NE(startupFailure().find("background"), std::string::npos) << startupFailure();
    EXPECT_EQ(startupFailure().find('\n'), std::string::npos);
    EXPECT_EQ(display.directDraw, nullptr);
}
