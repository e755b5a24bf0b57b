// The graphics device on Windows is DirectDraw 7: full-screen exclusive with a flip chain, windowed through a
// window clipper, or headless for recordings; every drawable surface is 5-6-5 and is converted only when it
// is shown on a primary of another depth.
#include "platform/graphics_device.h"

#include <ddraw.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/window.h"

namespace platform {
namespace {

// DirectDraw 7 as the Parts ask for it: the default driver's object, asked for its IDirectDraw7.
IDirectDraw7* createDirectDraw() {
    // DirectDrawCreate with a null GUID takes the default display driver; the IDirectDraw it
    // returns is only used to ask for IDirectDraw7 and is released right after, the IDirectDraw7
    // holding its own reference.
    IDirectDraw* object = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &object, nullptr))) return nullptr;
    IDirectDraw7* directDraw = nullptr;
    const HRESULT asked = object->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&directDraw));
    object->Release();
    return SUCCEEDED(asked) ? directDraw : nullptr;
}

std::string hresultText(HRESULT result) {
    char text[16];
    // "0x" plus eight hex digits and the terminator fit the 16 bytes, so every HRESULT prints in
    // full, e.g. 0x887601C2.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Where one colour channel of 8 bits goes in a pixel with this mask.
struct Channel {
    int shift = 0;
    int bits = 0;
};

// The first loop counts the zero bits below the mask, the second the run of ones: 0x07E0 gives
// shift 5 and bits 6, 0x00FF0000 gives shift 16 and bits 8, and a zero mask gives shift 0 and bits
// 0.
Channel channelOf(DWORD mask) {
    Channel channel;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

// A channel of 8 or more bits gets the value in its top 8 bits; a narrower one keeps only the
// value's high bits. For example 255 into 5 bits at shift 10 is (255 >> 3) << 10 = 0x7C00, and a
// channel with no bits contributes nothing.
std::uint32_t place(unsigned value8, Channel channel) {
    if (channel.bits == 0) return 0;
    return channel.bits >= 8 ? value8 << (channel.shift + channel.bits - 8)
                             : (value8 >> (8 - channel.bits)) << channel.shift;
}

// The largest rectangle of the picture's aspect that fits the area, centred in it.
RECT fitted(std::int32_t pictureWidth, std::int32_t pictureHeight, const RECT& area) {
    const std::int64_t areaWidth = area.right - area.left;
    const std::int64_t areaHeight = area.bottom - area.top;
    std::int64_t width = areaWidth;
    // Width fills the area first; if the height that follows is too tall, height fills instead. A
    // 640 x 480 picture in 1280 x 1024 gives 1280 x 960 at top 32; in 1920 x 1080 it gives 1440 x
    // 1080 at left 240.
    std::int64_t height = areaWidth * pictureHeight / pictureWidth;
    if (height > areaHeight) {
        height = areaHeight;
        width = areaHeight * pictureWidth / pictureHeight;
    }
    const auto left = static_cast<LONG>(area.left + (areaWidth - width) / 2);
    const auto top = static_cast<LONG>(area.top + (areaHeight - height) / 2);
    return {left, top, static_cast<LONG>(left + width), static_cast<LONG>(top + height)};
}

} // namespace

// A device used before any cooperative level (tests, tools) works headless.
bool GraphicsDevice::ensureDirectDraw() {
    if (directDraw != nullptr) return true;
    directDraw = createDirectDraw();
    if (directDraw == nullptr) {
        setLastError("DirectDraw 7 is not available; check the display driver");
        return false;
    }
    // Marking the device headless makes createPrimary hand out an off-screen surface instead of
    // the screen's primary.
    headless = true;
    return SUCCEEDED(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

GraphicsDevice::~GraphicsDevice() {
    // Every surface goes before the object that made it, and an attached back buffer before its chain.
    while (!surfaces.empty())
        surfaces.pop_back();
    // The conversion surface is not in the kept list, so it is released here, after every kept
    // surface and before the DirectDraw object.
    if (converted != nullptr) converted->Release();
    if (directDraw != nullptr) directDraw->Release();
}

bool GraphicsDevice::setCooperativeLevel(Window* newWindow, bool wantFullScreen) {
    window = newWindow;
    // Without a window handle there is nothing to show on, so full-screen is only granted to a
    // device with a window.
    headless = window == nullptr || window->handle() == nullptr;
    fullScreen = wantFullScreen && !headless;
    if (directDraw == nullptr) directDraw = createDirectDraw();
    if (directDraw == nullptr) {
        setLastError("DirectDraw 7 is not available; check the display driver");
        return false;
    }
    headless = window == nullptr || window->handle() == nullptr;
    HWND handle = headless ? nullptr : window->handle();
    const DWORD level =
        fullScreen ? DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX : DDSCL_NORMAL;
    const HRESULT result = directDraw->SetCooperativeLevel(handle, level);
    if (FAILED(result)) {
        setLastError("DirectDraw refused the " + std::string(fullScreen ? "full-screen" : "windowed") +
                     " cooperative level (" + hresultText(result) + ")" +
                     (fullScreen ? "; try --windowed" : ""));
        return false;
    }
    return true;
}

bool GraphicsDevice::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    if (width < 1 || height < 1 || width > PixelSurface::maxSide || height > PixelSurface::maxSide ||
        (depth != 8 && depth != 16)) {
        setLastError("unsupported display mode " + std::to_string(width) + " x " + std::to_string(height) +
                     " x " + std::to_string(depth));
        return false;
    }
    // The mode is stored before the windowed return, so createSurfaceOfMode and createFlipChain
    // use its size and depth in every mode; only full-screen changes the screen itself.
    modeWidth = width;
    modeHeight = height;
    bitsPerPixel = depth;
    if (!fullScreen) return true;
    // A display that refuses 16 bits (Wine refuses every mode change under Xvfb) keeps its own mode: the
    // 5-6-5 back buffer is then converted onto the deeper flip chain when it is presented.
    directDraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                               static_cast<DWORD>(depth), 0, 0);
    return true;
}

// Null in gives null out without storing anything; otherwise the device owns the surface, and the
// returned pointer stays valid until the device is destroyed.
PixelSurface* GraphicsDevice::keep(std::unique_ptr<PixelSurface> surface) {
    if (!surface) return nullptr;
    surfaces.push_back(std::move(surface));
    return surfaces.back().get();
}

PixelSurface* GraphicsDevice::createSurfaceOfMode(std::int32_t width, std::int32_t height) {
    if (!ensureDirectDraw() || width < 1 || height < 1 || width > PixelSurface::maxSide ||
        height > PixelSurface::maxSide)
        return nullptr;
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.dwWidth = static_cast<DWORD>(width);
    description.dwHeight = static_cast<DWORD>(height);
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    description.ddpfPixelFormat.dwSize = sizeof description.ddpfPixelFormat;
    // Depth 8 gives a palette-indexed surface; any other stored depth gives the 5-6-5 layout that
    // the conversion and the DIB sections also use.
    if (bitsPerPixel == 8) {
        description.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        description.ddpfPixelFormat.dwRGBBitCount = 8;
    } else {
        description.ddpfPixelFormat.dwFlags = DDPF_RGB;
        description.ddpfPixelFormat.dwRGBBitCount = 16;
        description.ddpfPixelFormat.dwRBitMask = 0xF800;
        description.ddpfPixelFormat.dwGBitMask = 0x07E0;
        description.ddpfPixelFormat.dwBBitMask = 0x001F;
    }
    IDirectDrawSurface7* made = nullptr;
    const HRESULT result = directDraw->CreateSurface(&description, &made, nullptr);
    if (FAILED(result)) {
        setLastError("cannot create a " + std::to_string(bitsPerPixel) + "-bit surface of " +
                     std::to_string(width) + " x " + std::to_string(height) + " (" + hresultText(result) +
                     ")");
        return nullptr;
    }
    return keep(std::make_unique<PixelSurface>(made));
}

PixelSurface* GraphicsDevice::createFlipChain() {
    if (modeWidth == 0) {
        setLastError("no display mode set");
        return nullptr;
    }
    // Any device that is not full-screen, windowed or headless, gets two off-screen surfaces of
    // the mode size, and its flips become copies through showFrame.
    if (!fullScreen) {
        // Headless: a front surface that flips copy into, where the recorder reads them.
        PixelSurface* front = createSurfaceOfMode(modeWidth, modeHeight);
        PixelSurface* back = createSurfaceOfMode(modeWidth, modeHeight);
        if (front == nullptr || back == nullptr) return nullptr;
        front->attachedBackBuffer = back;
        return front;
    }
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // A complex flipping primary with one back buffer: DirectDraw makes both surfaces together,
    // and the back buffer has to be fetched from the primary.
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    description.dwBackBufferCount = 1;
    IDirectDrawSurface7* primary = nullptr;
    HRESULT result = directDraw->CreateSurface(&description, &primary, nullptr);
    if (FAILED(result)) {
        setLastError("cannot create the full-screen flip chain (" + hresultText(result) +
                     "); try --windowed");
        return nullptr;
    }
    PixelSurface* front = keep(std::make_unique<PixelSurface>(primary));
    DDSCAPS2 backBufferCaps{};
    backBufferCaps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* chainBack = nullptr;
    result = primary->GetAttachedSurface(&backBufferCaps, &chainBack);
    if (FAILED(result)) {
        setLastError("the flip chain has no back buffer (" + hresultText(result) + ")");
        return nullptr;
    }
    PixelSurface* chain = keep(std::make_unique<PixelSurface>(chainBack));
    // This back buffer is marked so that restoreIfLost never calls Restore on it; it comes back
    // when the whole chain is restored.
    chain->restoredWithChain = true;
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    primary->GetPixelFormat(&format);
    // The green mask tells 5-6-5 (0x07E0) from 5-5-5 (0x03E0) at the same 16 bits; an 8-bit chain
    // only needs the bit count to match.
    const bool sameFormat = format.dwRGBBitCount == static_cast<DWORD>(bitsPerPixel) &&
                            (bitsPerPixel == 8 || format.dwGBitMask == 0x07E0);
    if (sameFormat) {
        front->attachedBackBuffer = chain;
        return front;
    }
    if (bitsPerPixel == 8) {
        setLastError("the display refused 8 bits per pixel; try --windowed");
        return nullptr;
    }
    // The display kept a different format, so the chain's real back buffer is held aside and
    // callers draw into a 5-6-5 system-memory surface instead; flip converts that surface onto the
    // chain.
    chainBackBuffer = chain;
    front->attachedBackBuffer = createSurfaceOfMode(modeWidth, modeHeight);
    return front->attachedBackBuffer != nullptr ? front : nullptr;
}

PixelSurface* GraphicsDevice::createPrimary(std::int32_t width, std::int32_t height) {
    // Headless devices get an off-screen surface of the size asked; otherwise the primary is the
    // whole screen and the width and height are not used.
    if (headless) return createSurfaceOfMode(width, height);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    HRESULT result = directDraw->CreateSurface(&description, &primary, nullptr);
    if (FAILED(result)) {
        setLastError("cannot create the primary surface (" + hresultText(result) + ")");
        return nullptr;
    }
    PixelSurface* front = keep(std::make_unique<PixelSurface>(primary));
    // The window clipper keeps the picture inside the window; the surface holds the only reference.
    IDirectDrawClipper* windowClipper = nullptr;
    if (SUCCEEDED(directDraw->CreateClipper(0, &windowClipper, nullptr))) {
        windowClipper->SetHWnd(0, window->handle());
        primary->SetClipper(windowClipper);
        windowClipper->Release();
    }
    return front;
}

PixelSurface* GraphicsDevice::createSurface(std::int32_t width, std::int32_t height) {
    return createSurfaceOfMode(width, height);
}

Clipper* GraphicsDevice::createClipper() {
    // The device owns every clipper it makes; the pointer stays valid for the device's lifetime.
    clippers.push_back(std::make_unique<Clipper>());
    return clippers.back().get();
}

bool GraphicsDevice::presentConverted(PixelSurface& source, IDirectDrawSurface7* destination,
                                      const RECT& target) {
    const std::int32_t width = source.width();
    const std::int32_t height = source.height();
    // The conversion surface is made once, at the first source's size, and reused afterwards.
    // Without DDSD_PIXELFORMAT it takes the display's format, which is the format being converted
    // to.
    if (converted == nullptr) {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = static_cast<DWORD>(width);
        description.dwHeight = static_cast<DWORD>(height);
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        if (FAILED(directDraw->CreateSurface(&description, &converted, nullptr))) return false;
    }
    std::int32_t sourcePitch = 0;
    const std::uint8_t* from = source.lock(sourcePitch);
    // The source stays locked only while it is read; each path after this point unlocks it.
    if (from == nullptr) return false;
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    if (FAILED(converted->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        source.unlock();
        return false;
    }
    const DDPIXELFORMAT& format = locked.ddpfPixelFormat;
    const Channel red = channelOf(format.dwRBitMask);
    const Channel green = channelOf(format.dwGBitMask);
    const Channel blue = channelOf(format.dwBBitMask);
    // Each output pixel is written with the low bytes of the packed value, e.g. 2 bytes for a
    // 16-bit display or 4 for a 32-bit one.
    const std::uint32_t bytesPerPixel = format.dwRGBBitCount / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint16_t*>(from + static_cast<std::ptrdiff_t>(y) * sourcePitch);
        auto* out =
            static_cast<std::uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch;
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned r = row[x] >> 11;
            const unsigned g = (row[x] >> 5) & 63u;
            const unsigned b = row[x] & 31u;
            // Each 5- or 6-bit field is widened to 8 bits by repeating its top bits: red 31
            // becomes 248 | 7 = 255, and green 32 becomes 128 | 2 = 130.
            const std::uint32_t pixel =
                place(r << 3 | r >> 2, red) | place(g << 2 | g >> 4, green) | place(b << 3 | b >> 2, blue);
            std::memcpy(out + x * bytesPerPixel, &pixel, bytesPerPixel);
        }
    }
    converted->Unlock(nullptr);
    source.unlock();
    RECT to = target;
    // Blt scales the converted picture to the target rectangle, which may differ from the source
    // size.
    return SUCCEEDED(destination->Blt(&to, converted, nullptr, DDBLT_WAIT, nullptr));
}

bool GraphicsDevice::anySurfaceLost() const {
    for (const std::unique_ptr<PixelSurface>& surface : surfaces) {
        IDirectDrawSurface7* made = surface->ddrawSurface();
        // Surfaces without a DirectDraw surface, such as DIB sections, cannot be lost and are
        // skipped.
        if (made != nullptr && made->IsLost() == DDERR_SURFACELOST) return true;
    }
    return converted != nullptr && converted->IsLost() == DDERR_SURFACELOST;
}

bool GraphicsDevice::restoreLostSurfaces() {
    // False means either nothing was lost or the restore failed; surfacesRestored counts only the
    // successful restores.
    if (directDraw == nullptr || !anySurfaceLost()) return false;
    if (FAILED(directDraw->RestoreAllSurfaces())) return false;
    ++surfacesRestored;
    return true;
}

bool GraphicsDevice::flip(PixelSurface& primary) {
    if (primary.attachedBackBuffer == nullptr) return false;
    // Without a flip chain, "flipping" is a copy of the back buffer onto the front surface.
    if (!fullScreen) return showFrame(primary, *primary.attachedBackBuffer);
    // Each simulated failure is used up by one call, here or in showFrame, so a count of 2 makes
    // the next two presents fail.
    if (simulatedFailedFlips > 0) {
        --simulatedFailedFlips;
        return false;
    }
    // A locked surface cannot be blitted or flipped, so a frame is refused while either side is
    // still locked.
    if (primary.isLocked() || primary.attachedBackBuffer->isLocked()) return false;
    if (chainBackBuffer != nullptr) {
        // The 16-bit picture onto the deeper chain, its aspect kept, black around it.
        IDirectDrawSurface7* chain = chainBackBuffer->ddrawSurface();
        DDBLTFX black{};
        black.dwSize = sizeof black;
        // The chain is cleared to black first, so the bars left around the fitted picture never
        // show an older frame.
        chain->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &black);
        const RECT area{0, 0, chainBackBuffer->width(), chainBackBuffer->height()};
        if (!presentConverted(*primary.attachedBackBuffer, chain, fitted(modeWidth, modeHeight, area))) {
            restoreLostSurfaces();
            return false;
        }
    }
    const HRESULT result = primary.ddrawSurface()->Flip(nullptr, DDFLIP_WAIT);
    // A lost surface is restored at once, but the frame still counts as failed; the caller has to
    // draw and present again.
    if (result == DDERR_SURFACELOST) restoreLostSurfaces();
    if (FAILED(result)) return false;
    ++framesShown;
    return true;
}

bool GraphicsDevice::showFrame(PixelSurface& primary, PixelSurface& source) {
    if (simulatedFailedFlips > 0) {
        --simulatedFailedFlips;
        return false;
    }
    if (primary.isLocked() || source.isLocked()) return false;
    IDirectDrawSurface7* front = primary.ddrawSurface();
    bool shown = false;
    if (headless) {
        // A headless front surface has the same size as its source, so the copy covers it exactly.
        shown = SUCCEEDED(front->Blt(nullptr, source.ddrawSurface(), nullptr, DDBLT_WAIT, nullptr));
    } else {
        // The client area on the screen; a client of another size stretches the picture.
        RECT client{};
        GetClientRect(window->handle(), &client);
        POINT origin{0, 0};
        ClientToScreen(window->handle(), &origin);
        // The primary is the whole screen, so the client rectangle is moved from window
        // coordinates to screen coordinates before blitting.
        OffsetRect(&client, origin.x, origin.y);
        // A 16-bit primary is taken to match the 5-6-5 source and is blitted directly; any other
        // depth goes through the per-pixel conversion.
        if (primary.bitsPerPixel() == 16) {
            shown = SUCCEEDED(front->Blt(&client, source.ddrawSurface(), nullptr, DDBLT_WAIT, nullptr));
        } else {
            shown = presentConverted(source, front, client);
        }
        // Only the windowed path tries to restore after a failure.
        if (!shown) restoreLostSurfaces();
    }
    if (shown) ++framesShown;
    return shown;
}

} // namespace platform
