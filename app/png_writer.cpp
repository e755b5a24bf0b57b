// PNG writing of our own over zlib: unfiltered RGB rows deflated at level 3 and cut into 8 KiB IDAT chunks
// behind an sRGB chunk, the layout our recordings have always had, so the files come out byte for byte
// the same on every platform with the same zlib.
#include "app/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t idatChunkBytes = 8192;
constexpr int compressionLevel = 3;

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data and the CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
    putBigEndian32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + size));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

// The rows, each behind its filter byte 0, deflated as one zlib stream.
bool deflateRows(const std::vector<std::uint8_t>& rows, std::vector<std::uint8_t>& compressed) {
    z_stream stream{};
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    compressed.resize(deflateBound(&stream, static_cast<uLong>(rows.size())));
    stream.next_in = const_cast<Bytef*>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return finished;
}

} // namespace

void widen565(std::uint16_t pixel, std::uint8_t* rgb) {
    const unsigned red = pixel >> 11;
    const unsigned green = (pixel >> 5) & 63u;
    const unsigned blue = pixel & 31u;
    rgb[0] = static_cast<std::uint8_t>(red << 3 | red >> 2);
    rgb[1] = static_cast<std::uint8_t>(green << 2 | green >> 4);
    rgb[2] = static_cast<std::uint8_t>(blue << 3 | blue >> 2);
}

bool writePng565(const std::string& path, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                 std::int32_t pitch, PngScratch& scratch, std::string& error) {
    if (pixels == nullptr || width < 1 || height < 1 || pitch < 2 * width) {
        error = "no picture to write to " + path;
        return false;
    }
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 3;
    scratch.rows.resize(rowBytes * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(pitch) * y;
        std::uint8_t* out = scratch.rows.data() + rowBytes * static_cast<std::size_t>(y);
        out[0] = 0; // filter: none
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint16_t pixel = 0;
            std::memcpy(&pixel, row + 2 * x, sizeof pixel);
            widen565(pixel, out + 1 + 3 * x);
        }
    }
    if (!deflateRows(scratch.rows, scratch.compressed)) {
        error = "cannot compress the picture for " + path;
        return false;
    }

    std::vector<std::uint8_t>& file = scratch.file;
    file.assign(signature.begin(), signature.end());
    std::vector<std::uint8_t> header;
    putBigEndian32(header, static_cast<std::uint32_t>(width));
    putBigEndian32(header, static_cast<std::uint32_t>(height));
    // 8 bits a channel, RGB, deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putChunk(file, "IHDR", header.data(), header.size());
    const std::uint8_t perceptual = 0;
    putChunk(file, "sRGB", &perceptual, 1);
    for (std::size_t at = 0; at < scratch.compressed.size(); at += idatChunkBytes) {
        putChunk(file, "IDAT", scratch.compressed.data() + at,
                 std::min(idatChunkBytes, scratch.compressed.size() - at));
    }
    putChunk(file, "IEND", nullptr, 0);

    errno = 0;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // A full disk may show only when the last bytes are flushed.
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        // The system's reason (a full disk, a size limit) is the one to act on; part of a picture is none.
        const int cause = errno;
        if (out != nullptr) std::remove(path.c_str());
        error = "cannot write " + path + (cause != 0 ? std::string(" (") + std::strerror(cause) + ")" : "");
        return false;
    }
    return true;
}
