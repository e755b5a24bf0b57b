// The window procedure: Escape posts Destroy, Destroy posts the quit message, everything else changes
// nothing.
#include <gtest/gtest.h>

#include "app/intro_shell.h"

namespace {

// Builds a 640 by 480 window that draws nothing on screen and sends its messages to windowProc, so
// dispatchMessage runs the procedure under test directly.
std::unique_ptr<platform::Window> headlessWindow() {
    platform::WindowRequest request;
    request.width = 640;
    request.height = 480;
    request.procedure = windowProc;
    request.headless = true;
    return platform::Window::create(request);
}

} // namespace

TEST(WindowProc, EscapePostsDestroyWhoseHandlingPostsQuit) {
    auto window = headlessWindow();
    ASSERT_NE(window, nullptr);
    platform::Message message;
    // The queue starts empty, so any message found later must have been posted by the procedure.
    EXPECT_FALSE(window->peekMessage(message));
    EXPECT_EQ(window->dispatchMessage({platform::MessageKind::KeyDown, platform::KeyEscape}), 0);
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::Destroy);
    // A successful peek takes the message off the queue, so finding nothing now shows that Escape
    // posted exactly one Destroy.
    EXPECT_FALSE(window->peekMessage(message));
    EXPECT_EQ(window->dispatchMessage(message), 0);
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::Quit);
    // The quit message carries exit code 0 in wParam.
    EXPECT_EQ(message.wParam, 0u);
}

TEST(WindowProc, OtherKeysAndPaintPostNothing) {
    auto window = headlessWindow();
    const platform::Message others[] = {{platform::MessageKind::KeyDown, 'A'},
                                        {platform::MessageKind::KeyDown, ' '},
                                        {platform::MessageKind::KeyDown, 0x0D},
                                        {platform::MessageKind::Paint, 0},
                                        {platform::MessageKind::Create, 0}};
    for (const platform::Message& other : others) {
        EXPECT_EQ(window->dispatchMessage(other), 0);
        platform::Message message;
        // The message kind and key are printed so a failing case can be told apart from the others
        // in the loop.
        EXPECT_FALSE(window->peekMessage(message)) << static_cast<int>(other.kind) << " " << other.wParam;
    }
}
