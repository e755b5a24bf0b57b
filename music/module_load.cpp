// Loading a module from bytes: XM or MOD by content, through a stream that notes how far the loader
// asked to read and which part of the file it was reading when the bytes ran out.
#include "music/module_load.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "music/mod_loader.h"
#include "music/player.h"
#include "music/read_marks.h"
#include "music/resource_stream.h"
#include "music/xm_format.h"
#include "music/xm_loader.h"

namespace {

// A stream over the bytes that notes the first request past their end: a read, or a seek from the
// start or the current position. Past the end the loader reads zeroes, and its marks after that
// all sit at the end, so the part it was in is the last one noted before.
struct TrackedBytes {
    ResourceStream bytes;
    ReadMarks marks;
    bool ended = false;
    std::size_t marksAtEnd = 0;

    void request(std::int64_t end) {
        if (!ended && end > bytes.size) {
            ended = true;
            marksAtEnd = marks.marks.size();
        }
    }
};

TrackedBytes& tracked(void* handle) {
    return *static_cast<TrackedBytes*>(handle);
}

std::int32_t trackedTell(void* handle) {
    return resourceTell(&tracked(handle).bytes);
}

void trackedRead(void* destination, std::int32_t byteCount, void* handle) {
    if (byteCount > 0) tracked(handle).request(std::int64_t{trackedTell(handle)} + byteCount);
    resourceRead(destination, byteCount, &tracked(handle).bytes);
}

void trackedSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    if (origin == seekFromStart || origin == seekFromCurrent) {
        const std::int64_t base = origin == seekFromStart ? 0 : trackedTell(handle);
        tracked(handle).request(base + offset);
    }
    resourceSeek(&tracked(handle).bytes, offset, origin);
}

// Streams are opened by name through installed routines elsewhere; this one is made in place.
void* noOpen(const char*) {
    return nullptr;
}
void noClose(void*) {}

bool startsAsXm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= xmfile::signatureLength &&
           std::memcmp(bytes.data(), xmfile::signature, xmfile::signatureLength) == 0;
}

struct SongFreer {
    void operator()(Song* song) const { freeSong(song); }
};

} // namespace

Song* loadModuleBytes(std::span<const std::uint8_t> bytes, std::string& error, std::string& truncation) {
    try {
        TrackedBytes source;
        source.bytes.data = bytes.data();
        source.bytes.size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
        Stream stream{{noOpen, noClose, trackedRead, trackedSeek, trackedTell}, &source, &source.marks};
        std::unique_ptr<Song, SongFreer> song(std::make_unique<Song>().release());
        listInit(*song);
        if (startsAsXm(bytes)) {
            if (!loadXm(*song, stream, error)) return nullptr;
        } else if (!loadMod(*song, stream, error)) {
            std::string xmReason;
            loadXm(*std::make_unique<Song>(), stream, xmReason); // only compares the signature
            error = xmReason + "; " + error;
            return nullptr;
        }
        song->completeEffects = true;
        if (source.ended) {
            const std::vector<ReadMark>& marks = source.marks.marks;
            const ReadMark* part = source.marksAtEnd > 0 ? &marks[source.marksAtEnd - 1] : nullptr;
            truncation = "the file ends after " + std::to_string(bytes.size()) + " bytes, while " +
                         describePart(part) + " is being read; the missing data is read as zeroes";
        }
        return song.release();
    } catch (const std::bad_alloc&) {
        error = "out of memory while loading the module";
        return nullptr;
    }
}
