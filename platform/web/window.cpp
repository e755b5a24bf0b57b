// The intro's window in a page: the canvas, keys from the page's listener, and the main loop's yields to the
// browser, which run while the intro waits for its next message.
#include "platform/window.h"

#include <emscripten.h>

#include "platform/error.h"
#include "platform/stop_signal.h"
#include "platform/web/page.h"

namespace platform {
namespace {

// Keys the page has seen and no window has taken yet.
std::deque<std::uint32_t> pageKeys;
double lastYield = 0.0;
// The browser gets its turn this often, so it can draw, take keys and pass messages while the loop runs.
constexpr double yieldEveryMs = 4.0;

} // namespace

EM_ASYNC_JS(void, yieldToBrowser, (), {
    // A message to ourselves comes back as a new task at once, unlike a timer, which waits at least 4 ms.
    if (!Module.yieldChannel) Module.yieldChannel = new MessageChannel();
    await new Promise(function(resolve) {
        Module.yieldChannel.port1.onmessage = function() {
            resolve();
        };
        Module.yieldChannel.port2.postMessage(0);
    });
});

void pageYield() {
    yieldToBrowser();
    lastYield = emscripten_get_now();
}

std::unique_ptr<Window> Window::create(const WindowRequest& request) {
    if (request.width <= 0 || request.height <= 0 || request.procedure == nullptr) {
        setLastError("cannot create a window without a size and a window procedure");
        return nullptr;
    }
    auto result = std::make_unique<Window>();
    result->procedure = request.procedure;
    result->width = request.width;
    result->height = request.height;
    result->canvas = !request.headless;
    pageKeys.clear();
    result->dispatchMessage({MessageKind::Create, 0});
    return result;
}

Window::~Window() = default;

bool Window::peekMessage(Message& message) {
    if (emscripten_get_now() - lastYield >= yieldEveryMs) pageYield();
    if (!stopDelivered && stopSignal() != 0) {
        stopDelivered = true;
        queue.push_back({MessageKind::Destroy, 0});
    }
    if (canvas) {
        for (const std::uint32_t key : pageKeys)
            queue.push_back({MessageKind::KeyDown, key});
        pageKeys.clear();
    }
    notePassStart();
    if (queue.empty()) return false;
    message = queue.front();
    queue.pop_front();
    return true;
}

std::int64_t Window::dispatchMessage(const Message& message) {
    return procedure(*this, message);
}

void Window::postMessage(MessageKind kind, std::uint32_t wParam) {
    queue.push_back({kind, wParam});
}

void Window::postQuitMessage(std::int32_t exitCode) {
    queue.push_back({MessageKind::Quit, static_cast<std::uint32_t>(exitCode)});
}

std::int64_t defaultWindowProcedure(Window&, const Message&) {
    return 0;
}

EM_JS(void, setCanvasCursor, (int visible), {
    if (Module.canvas) Module.canvas.style.cursor = visible ? "" : "none";
});

void showCursor(bool visible) {
    setCanvasCursor(visible ? 1 : 0);
}

} // namespace platform

// The page's key listener: a key pressed on the page, as our key code (Escape is 0x1B).
extern "C" EMSCRIPTEN_KEEPALIVE void pageKeyDown(std::uint32_t key) {
    platform::pageKeys.push_back(key);
}
