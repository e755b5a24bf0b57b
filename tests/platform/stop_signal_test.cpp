// Stop signals: noted instead of ending the process, the first one kept, ignored ones left ignored, and the
// note coming out of a window's queue once as Destroy. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/stop_signal.h"
#include "platform/window.h"

namespace {

// Exit codes of the child: which check failed.
constexpr int allHeld = 0;
constexpr int wrongSignal = 3;
constexpr int noDestroy = 4;
constexpr int secondDestroy = 5;

std::int64_t ignoreMessages(platform::Window&, const platform::Message&) {
    return 0;
}

[[noreturn]] void caughtThenDelivered() {
    platform::catchStopSignals();
    std::raise(SIGHUP);
    std::raise(SIGINT);
    if (platform::stopSignal() != SIGHUP) std::_Exit(wrongSignal);
    platform::WindowRequest request;
    request.width = 8;
    request.height = 8;
    request.procedure = ignoreMessages;
    request.headless = true;
    auto window = platform::Window::create(request);
    platform::Message message;
    if (!window || !window->peekMessage(message) || message.kind != platform::MessageKind::Destroy)
        std::_Exit(noDestroy);
    if (window->peekMessage(message)) std::_Exit(secondDestroy);
    std::_Exit(allHeld);
}

[[noreturn]] void ignoredStaysIgnored() {
    std::signal(SIGINT, SIG_IGN);
    platform::catchStopSignals();
    std::raise(SIGINT);
    std::_Exit(platform::stopSignal() == 0 ? allHeld : wrongSignal);
}

} // namespace

TEST(StopSignalDeathTest, FirstSignalIsKeptAndComesOutOnceAsDestroy) {
    EXPECT_EXIT(caughtThenDelivered(), ::testing::ExitedWithCode(allHeld), "");
}

TEST(StopSignalDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    EXPECT_EXIT(ignoredStaysIgnored(), ::testing::ExitedWithCode(allHeld), "");
}
