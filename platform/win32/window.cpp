// The intro's window on Win32: the class, a popup (or framed) window, and PeekMessageA messages turned into
// ours one at a time; a headless window keeps only a queue of its own.
#include "platform/window.h"

#include <windows.h>

#include "platform/error.h"
#include "platform/stop_signal.h"

namespace platform {
namespace {

LRESULT CALLBACK classWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    if (window == nullptr) return DefWindowProcA(handle, message, wParam, lParam);
    const std::int64_t handled = window->handleSystemMessage(message, wParam, lParam);
    if (handled >= 0) return static_cast<LRESULT>(handled);
    return DefWindowProcA(handle, message, wParam, lParam);
}

bool registerClass(const WindowRequest& request, HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = classWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(request.iconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = request.className.c_str();
    // A second window of the same class finds it registered already.
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The scaling of the main display in dots per inch: 96 at 100 %, 192 at 200 %.
int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

UINT systemMessageOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Create:
        return WM_CREATE;
    case MessageKind::Paint:
        return WM_PAINT;
    case MessageKind::KeyDown:
        return WM_KEYDOWN;
    case MessageKind::Destroy:
        return WM_DESTROY;
    case MessageKind::Quit:
        return WM_QUIT;
    }
    return WM_NULL;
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
    if (request.headless) {
        result->dispatchMessage({MessageKind::Create, 0});
        return result;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerClass(request, instance)) {
        setLastError("cannot register the window class " + request.className);
        return nullptr;
    }
    DWORD style = WS_POPUP | WS_VISIBLE;
    RECT frame{0, 0, request.width, request.height};
    int x = 0;
    int y = 0;
    if (!request.popup) {
        // A framed window whose inside is the picture's size at the display's scaling: the program is DPI
        // aware (its manifest), so 640 x 480 would be pixels, small at 200 %. The picture is stretched in.
        style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
        const int dpi = screenDpi();
        frame.right = MulDiv(request.width, dpi, USER_DEFAULT_SCREEN_DPI);
        frame.bottom = MulDiv(request.height, dpi, USER_DEFAULT_SCREEN_DPI);
        AdjustWindowRect(&frame, style, FALSE);
        x = CW_USEDEFAULT;
        y = CW_USEDEFAULT;
    }
    // WM_CREATE reaches the procedure from inside CreateWindowExA.
    result->window = CreateWindowExA(0, request.className.c_str(), request.title.c_str(), style, x, y,
                                     frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                     instance, result.get());
    if (result->window == nullptr) {
        setLastError("cannot create the window (error " + std::to_string(GetLastError()) + ")");
        return nullptr;
    }
    return result;
}

Window::~Window() {
    if (window == nullptr) return;
    // Destroying sends WM_DESTROY, which must not reach a procedure whose loop has ended.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

std::int64_t Window::handleSystemMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    switch (message) {
    case WM_DPICHANGED: {
        // Moved to a display of another scaling: a framed window takes the size Windows proposes for it,
        // and the picture is stretched into its new inside. Full screen keeps the screen.
        if ((GetWindowLongA(window, GWL_STYLE) & WS_POPUP) != 0) return 0;
        const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                     proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CREATE:
        dispatchMessage({MessageKind::Create, 0});
        return 0;
    case WM_PAINT:
        // Nothing is painted here; the picture comes with the next frame.
        ValidateRect(window, nullptr);
        dispatchMessage({MessageKind::Paint, 0});
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        dispatchMessage({MessageKind::Destroy, 0});
        return 0;
    case WM_KEYDOWN:
        dispatchMessage({MessageKind::KeyDown, static_cast<std::uint32_t>(wParam)});
        return -1; // and on to DefWindowProcA
    default:
        return -1;
    }
}

bool Window::peekMessage(Message& message) {
    if (!stopDelivered && stopSignal() != 0) {
        stopDelivered = true;
        postMessage(MessageKind::Destroy);
    }
    if (window == nullptr) {
        if (queue.empty()) return false;
        message = queue.front();
        queue.pop_front();
        return true;
    }
    MSG system;
    if (!PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE)) return false;
    if (system.message == WM_QUIT) {
        message = {MessageKind::Quit, static_cast<std::uint32_t>(system.wParam)};
        return true;
    }
    // Everything else goes through the class's window procedure, which hands ours to our procedure.
    TranslateMessage(&system);
    DispatchMessageA(&system);
    return false;
}

std::int64_t Window::dispatchMessage(const Message& message) {
    return procedure(*this, message);
}

void Window::postMessage(MessageKind kind, std::uint32_t wParam) {
    if (window == nullptr) {
        queue.push_back({kind, wParam});
        return;
    }
    PostMessageA(window, systemMessageOf(kind), wParam, 0);
}

void Window::postQuitMessage(std::int32_t exitCode) {
    if (window == nullptr) {
        queue.push_back({MessageKind::Quit, static_cast<std::uint32_t>(exitCode)});
        return;
    }
    PostQuitMessage(exitCode);
}

std::int64_t defaultWindowProcedure(Window&, const Message&) {
    return 0;
}

void showCursor(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}

} // namespace platform
