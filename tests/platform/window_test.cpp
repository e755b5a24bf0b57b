// Window messages: creation, posting, polling one at a time, and SDL events as key and destroy messages.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/window.h"

namespace {

// Every message the recording procedure sees is appended here, shared by all tests; a test that
// counts messages clears it first.
std::vector<platform::Message> received;

// Records the message, then passes it on to the default procedure so the window's own handling
// still happens.
std::int64_t recordingProcedure(platform::Window& window, const platform::Message& message) {
    received.push_back(message);
    return platform::defaultWindowProcedure(window, message);
}

// A valid headless request: nonzero size and the recording procedure. Headless means no SDL window
// is made, as the first test checks through sdlWindow().
platform::WindowRequest headlessSpec() {
    platform::WindowRequest request;
    request.title = "test";
    request.className = "TEST";
    request.width = 64;
    request.height = 48;
    request.procedure = recordingProcedure;
    request.headless = true;
    return request;
}

} // namespace

TEST(Window, CreationSendsCreateToTheProcedure) {
    // Cleared before creation because create() hands Create to the procedure straight away, so
    // exactly one message is expected afterwards.
    received.clear();
    auto window = platform::Window::create(headlessSpec());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, platform::MessageKind::Create);
    EXPECT_EQ(window->sdlWindow(), nullptr);
}

// A zero width or a null procedure each make create() return null instead of a window.
TEST(Window, RefusesAMissingSizeOrProcedure) {
    auto request = headlessSpec();
    request.width = 0;
    EXPECT_EQ(platform::Window::create(request), nullptr);
    request = headlessSpec();
    request.procedure = nullptr;
    EXPECT_EQ(platform::Window::create(request), nullptr);
}

// The queue is first in, first out. postQuitMessage(3) comes back as Quit with wParam 3, and an
// empty queue makes peekMessage return false.
TEST(Window, PostedMessagesComeBackOneAtATimeInOrder) {
    auto window = platform::Window::create(headlessSpec());
    platform::Message message;
    EXPECT_FALSE(window->peekMessage(message));
    window->postMessage(platform::MessageKind::KeyDown, 'A');
    window->postMessage(platform::MessageKind::Destroy);
    window->postQuitMessage(3);
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::KeyDown);
    EXPECT_EQ(message.wParam, static_cast<std::uint32_t>('A'));
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::Destroy);
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::Quit);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(window->peekMessage(message));
}

TEST(Window, DispatchHandsTheMessageToTheProcedure) {
    auto window = platform::Window::create(headlessSpec());
    // Cleared after creation so the Create message is not counted with the dispatched one.
    received.clear();
    window->dispatchMessage({platform::MessageKind::KeyDown, platform::KeyEscape});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, platform::KeyEscape);
}

TEST(ScreenWindow, SdlEventsBecomeKeyDownAndDestroyMessages) {
    // The dummy video driver lets a real SDL window be made with no display attached.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto request = headlessSpec();
    request.headless = false;
    auto window = platform::Window::create(request);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->sdlWindow(), nullptr);
    platform::Message message;
    // Drains whatever creation queued, so only the events pushed below are seen.
    while (window->peekMessage(message)) {
    }

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Mouse motion has no message of its own and is skipped, so the message after KeyDown is the
    // Destroy made from SDL_QUIT.
    SDL_PushEvent(&motion);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::KeyDown);
    EXPECT_EQ(message.wParam, platform::KeyEscape);
    ASSERT_TRUE(window->peekMessage(message));
    EXPECT_EQ(message.kind, platform::MessageKind::Destroy);
    EXPECT_FALSE(window->peekMessage(message));
    // The window is destroyed before the hint is reset, while the dummy driver is still the one in
    // use.
    window.reset();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}
