// Window creation over SDL video, and translation of SDL events into our window messages.
#include "platform/window.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/error.h"
#include "platform/resources.h"
#include "platform/stop_signal.h"

namespace platform {
namespace {

// Left to itself SDL falls back to drivers that show nothing (and probes Wayland noisily), so unless
// someone chose a driver we pick the one the environment offers, and without any there is no display.
const char* driverFromEnvironment() {
    const char* x11Display = std::getenv("DISPLAY");
    if (x11Display != nullptr && *x11Display != '\0') return "x11";
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') return "wayland";
    return nullptr;
}

// Xlib calls this when the connection breaks and ends the process itself if it returns.
int onDisplayLost(Display* connection) {
    std::fprintf(stderr, "%s: lost the X display %s (its server ended or was killed)\n",
                 program_invocation_short_name, DisplayString(connection));
    std::quick_exit(1);
}

bool startVideo() {
    keepSdlOffSignals();
    const bool driverChosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverChosen) {
        const char* driver = driverFromEnvironment();
        if (driver == nullptr) {
            setLastError("no display found (DISPLAY is not set); run inside an X session or under Xvfb with "
                         "DISPLAY set");
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    }
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!driverChosen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!started) {
        setLastError(std::string("cannot reach the display (") + SDL_GetError() +
                     "); check DISPLAY and that its X server is running, or start one with Xvfb");
        return false;
    }
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(onDisplayLost);
    return true;
}

void setIcon(SDL_Window* window, int iconId) {
    ResourceBytes bytes = findIconResource(iconId);
    if (!bytes) return;
    std::unique_ptr<PixelSurface> icon = decodeBitmap({bytes.data, bytes.size}, 0, 0);
    if (icon) SDL_SetWindowIcon(window, icon->sdlSurface());
}

bool translateEvent(const SDL_Event& event, Message& message) {
    switch (event.type) {
    case SDL_KEYDOWN:
        message = {MessageKind::KeyDown, static_cast<std::uint32_t>(event.key.keysym.sym)};
        return true;
    case SDL_QUIT:
        message = {MessageKind::Destroy, 0};
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            message = {MessageKind::Destroy, 0};
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            message = {MessageKind::Paint, 0};
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<Window> Window::create(const WindowRequest& request) {
    if (request.width <= 0 || request.height <= 0 || request.procedure == nullptr) {
        setLastError("cannot create a window without a size and a window procedure");
        return nullptr;
    }
    auto result = std::make_unique<Window>();
    result->procedure = request.procedure;
    result->width = request.width;
    result->height = request.height;
    if (!request.headless) {
        // The window manager sees the class name as WM_CLASS; SDL reads it from the environment when the
        // window is made, and a class the user set there wins.
        setenv("SDL_VIDEO_X11_WMCLASS", request.className.c_str(), 0);
        if (!startVideo()) return nullptr;
        Uint32 flags = SDL_WINDOW_SHOWN | (request.popup ? SDL_WINDOW_BORDERLESS : 0);
        int x = request.popup ? 0 : SDL_WINDOWPOS_CENTERED;
        int y = request.popup ? 0 : SDL_WINDOWPOS_CENTERED;
        result->window = SDL_CreateWindow(request.title.c_str(), x, y, request.width, request.height, flags);
        if (result->window == nullptr) {
            setLastError(std::string("cannot create the window (") + SDL_GetError() +
                         "); check that the X display accepts connections");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        setIcon(result->window, request.iconId);
    }
    result->dispatchMessage({MessageKind::Create, 0});
    return result;
}

Window::~Window() {
    if (window == nullptr) return;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL keeps global helpers (its D-Bus connection) until a full quit; nothing else uses it now.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void Window::pumpEvents() {
    if (window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Message message;
        if (translateEvent(event, message)) queue.push_back(message);
    }
}

bool Window::peekMessage(Message& message) {
    if (!stopDelivered && stopSignal() != 0) {
        stopDelivered = true;
        queue.push_back({MessageKind::Destroy, 0});
    }
    if (queue.empty()) pumpEvents();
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

void showCursor(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace platform
