// The intro's one window and its message queue, over SDL video events; headless when no screen is wanted.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#if defined(_WIN32)
struct HWND__;
#elif !defined(__EMSCRIPTEN__)
struct SDL_Window;
#endif

namespace platform {

enum class MessageKind : std::uint32_t { Create, Paint, KeyDown, Destroy, Quit };

// Key codes carried by KeyDown messages; Escape is the only one the intro reacts to.
constexpr std::uint32_t KeyEscape = 0x1B;

struct Message {
    MessageKind kind = MessageKind::Paint;
    std::uint32_t wParam = 0; // KeyDown: key code; Quit: exit code
};

class Window;
using WindowProcedure = std::int64_t (*)(Window& window, const Message& message);

struct WindowRequest {
    std::string title;
    std::string className; // the X11 WM_CLASS
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool popup = true; // borderless; false gives a plain decorated window
    int iconId = 0;    // icon resource shown by the window manager, when present
    WindowProcedure procedure = nullptr;
    bool headless = false; // no screen at all: only the message queue
};

class Window {
  public:
    Window() = default;
    // Null on failure, with the reason in lastError(). Sends Create to the procedure.
    static std::unique_ptr<Window> create(const WindowRequest& request);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes one message without waiting: posted ones first in order, then the screen's events. A stop
    // signal (see stop_signal.h) comes once as Destroy, as if the window were closed.
    bool peekMessage(Message& message);
    // Hands a message to the window procedure and returns its result.
    std::int64_t dispatchMessage(const Message& message);
    void postMessage(MessageKind kind, std::uint32_t wParam = 0);
    void postQuitMessage(std::int32_t exitCode);

    std::int32_t width = 0;
    std::int32_t height = 0;

#if defined(_WIN32)
    // Null for a headless window.
    HWND__* handle() const {
        return window;
    }
    // The class's window procedure hands a Win32 message here: ours go to our procedure. -1 asks for
    // DefWindowProcA.
    std::int64_t handleSystemMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

  private:
    HWND__* window = nullptr;
    WindowProcedure procedure = nullptr;
    std::deque<Message> queue; // a headless window's messages
#elif defined(__EMSCRIPTEN__)
    // Whether the page's canvas shows this window; a headless one has only its queue.
    bool onCanvas() const {
        return canvas;
    }

  private:
    WindowProcedure procedure = nullptr;
    std::deque<Message> queue;
    bool canvas = false;
#else
    // Null for a headless window.
    SDL_Window* sdlWindow() const {
        return window;
    }

  private:
    void pumpEvents();

    SDL_Window* window = nullptr;
    WindowProcedure procedure = nullptr;
    std::deque<Message> queue;
#endif
    bool stopDelivered = false;
};

// What a window procedure does with messages it does not handle: nothing.
std::int64_t defaultWindowProcedure(Window& window, const Message& message);

// When the connection to the X display breaks for good (its server ended or was killed) the process cannot go
// on: one line goes to stderr and std::quick_exit(1) ends it, so at_quick_exit handlers stop threads and
// devices first and no static destructor meets them still running or touches the dead display.

// Hides or shows the mouse cursor over our windows; does nothing without a screen.
void showCursor(bool visible);

} // namespace platform
