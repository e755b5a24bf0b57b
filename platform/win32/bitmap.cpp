// Bitmaps on Windows are GDI bitmaps: LoadImageA from the module or a file, or the bytes of a test's
// table drawn with StretchDIBits into a 5-6-5 DIB section; they reach surfaces through StretchBlt.
#include "platform/bitmap.h"

#include <windows.h>

#include <fstream>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/error.h"
#include "platform/resources.h"

namespace platform {
namespace {

// Reads an unsigned little-endian 32-bit value from the four bytes starting at the given offset.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool sizeInRange(std::int32_t width, std::int32_t height) {
    // Zero passes; decodeBitmap takes it to mean the bitmap's own side.
    if (width < 0 || height < 0 || width > maxBitmapSide || height > maxBitmapSide) {
        setLastError("bitmap size out of range");
        return false;
    }
    return true;
}

std::unique_ptr<PixelSurface> fromLoadedImage(HANDLE image, const std::string& what) {
    if (image == nullptr) {
        setLastError("no bitmap " + what);
        return nullptr;
    }
    return std::make_unique<PixelSurface>(static_cast<HBITMAP>(image));
}

// The sides a BMP's info header gives (the height of a top-down picture is negative).
void bitmapSides(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height) {
    // The info header starts after the 14-byte file header with its own size. A size of 12 marks
    // the old core header, whose sides are 16-bit at offsets 18 and 20; the larger headers hold
    // signed 32-bit sides at 18 and 22.
    if (readLe32(bytes, 14) == 12) {
        width = static_cast<std::int32_t>(bytes[18] | bytes[19] << 8);
        height = static_cast<std::int32_t>(bytes[20] | bytes[21] << 8);
        return;
    }
    width = static_cast<std::int32_t>(readLe32(bytes, 18));
    height = static_cast<std::int32_t>(readLe32(bytes, 22));
    // Only the magnitude is returned; the header itself still tells GDI the row order.
    if (height < 0) height = -height;
}

} // namespace

std::unique_ptr<PixelSurface> decodeBitmap(std::span<const std::uint8_t> bytes, std::int32_t width,
                                           std::int32_t height) {
    if (!sizeInRange(width, height)) return nullptr;
    // Offset 10 holds where the pixel rows begin, and that offset must fall inside the bytes.
    if (bytes.size() > maxBitmapFileBytes || !bitmapHeaderIsSane(bytes) ||
        readLe32(bytes, 10) >= bytes.size()) {
        setLastError("not a bitmap of a supported size");
        return nullptr;
    }
    std::int32_t bitmapWidth = 0;
    std::int32_t bitmapHeight = 0;
    bitmapSides(bytes, bitmapWidth, bitmapHeight);
    // Example: a 64 by 32 bitmap decoded with width 0 and height 16 comes out 64 by 16.
    const std::int32_t targetWidth = width != 0 ? width : bitmapWidth;
    const std::int32_t targetHeight = height != 0 ? height : bitmapHeight;
    std::unique_ptr<PixelSurface> picture = PixelSurface::create(targetWidth, targetHeight, 16);
    if (!picture) {
        setLastError("out of memory for a bitmap");
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        setLastError("no device context to decode a bitmap in");
        return nullptr;
    }
    // Drawing into a memory DC with the surface's bitmap selected writes straight into the
    // surface's pixels.
    HGDIOBJ previous = SelectObject(dc, picture->gdiBitmap());
    // COLORONCOLOR drops or repeats whole rows and columns when the size changes, instead of
    // blending them.
    SetStretchBltMode(dc, COLORONCOLOR);
    // GDI reads the header, the colour table and the rows (plain or run-length coded) itself.
    const int lines =
        StretchDIBits(dc, 0, 0, targetWidth, targetHeight, 0, 0, bitmapWidth, bitmapHeight,
                      bytes.data() + readLe32(bytes, 10),
                      reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14), DIB_RGB_COLORS, SRCCOPY);
    // GdiFlush makes GDI finish drawing before the pixels are used; the old bitmap is selected
    // back before the DC is deleted.
    GdiFlush();
    SelectObject(dc, previous);
    DeleteDC(dc);
    // StretchDIBits returns the number of scan lines drawn; none, or GDI_ERROR, means the bytes
    // did not decode.
    if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) {
        setLastError("bitmap does not decode");
        return nullptr;
    }
    return picture;
}

std::unique_ptr<PixelSurface> loadBitmapResource(int id, std::int32_t width, std::int32_t height) {
    if (!sizeInRange(width, height)) return nullptr;
    // When the resource table is swapped, the bytes come from findBitmapResource and go through
    // decodeBitmap's checks; otherwise LoadImageA reads the module's own resource.
    if (resourceTableSwapped()) {
        ResourceBytes bytes = findBitmapResource(id);
        if (!bytes) {
            setLastError("no bitmap resource " + std::to_string(id));
            return nullptr;
        }
        return decodeBitmap({bytes.data, bytes.size}, width, height);
    }
    return fromLoadedImage(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, width,
                                      height, LR_CREATEDIBSECTION),
                           "resource " + std::to_string(id));
}

std::unique_ptr<PixelSurface> loadBitmapFile(const std::string& path, std::int32_t width,
                                             std::int32_t height) {
    if (!sizeInRange(width, height)) return nullptr;
    // The system's loader gets only files that pass our own checks first.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        setLastError("cannot open bitmap file " + path);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The condition also admits the last short read, whose length gcount gives. Reading stops as
    // soon as the running total passes the limit, so at most one chunk beyond it is held.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > maxBitmapFileBytes) {
            setLastError("bitmap file too large: " + path);
            return nullptr;
        }
    }
    if (!bitmapHeaderIsSane(bytes)) {
        setLastError("not a bitmap of a supported size: " + path);
        return nullptr;
    }
    // The checked bytes serve only the checks: LoadImageA opens the file again by its path.
    return fromLoadedImage(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION | LR_LOADFROMFILE),
        "file " + path);
}

} // namespace platform
