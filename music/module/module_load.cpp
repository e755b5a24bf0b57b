// Loading a module from bytes: XM or MOD by content, through a stream that notes which part of the
// file the loader was reading when it first asked for bytes past the end.
#include "music/module/module_load.h"

#include <cstring>

#include "music/module/byte_stream.h"
#include "music/module/mod_loader.h"
#include "music/module/read_marks.h"
#include "music/module/xm_format.h"
#include "music/module/xm_loader.h"

namespace {

// The bytes' stream with the loader's marks. Past the end the loader reads zeroes and its marks
// after that all sit at the end, so the part it was in is the last one noted before the first
// request past the end.
struct TrackedBytes {
    ResourceStream bytes;
    ReadMarks marks;
    bool ended = false;
    std::size_t marksAtEnd = 0;

    void checkEnd() {
        if (!ended && bytes.furthestRequested > bytes.size) {
            ended = true;
            marksAtEnd = marks.marks.size();
        }
    }
};

TrackedBytes& tracked(void* handle) {
    return *static_cast<TrackedBytes*>(handle);
}

void trackedRead(void* destination, std::int32_t byteCount, void* handle) {
    resourceRead(destination, byteCount, &tracked(handle).bytes);
    tracked(handle).checkEnd();
}

void trackedSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    resourceSeek(&tracked(handle).bytes, offset, origin);
    tracked(handle).checkEnd();
}

std::int32_t trackedTell(void* handle) {
    return resourceTell(&tracked(handle).bytes);
}

// The stream is made in place, never opened or closed by name.
void noClose(void*) {}

bool startsAsXm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= xmfile::signatureLength &&
           std::memcmp(bytes.data(), xmfile::signature, xmfile::signatureLength) == 0;
}

} // namespace

std::unique_ptr<Module> loadModule(std::span<const std::uint8_t> bytes, std::string& error,
                                   SampleDataHook hook) {
    TrackedBytes source;
    source.bytes.data = bytes.data();
    // Positions are 32-bit: anything past that cannot be addressed anyway.
    source.bytes.size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    Stream stream{{nullptr, noClose, trackedRead, trackedSeek, trackedTell}, &source, &source.marks};
    auto module = std::make_unique<Module>();
    if (startsAsXm(bytes)) {
        if (!loadXm(*module, stream, error, hook)) return nullptr;
    } else if (!loadMod(*module, stream, error)) {
        std::string xmReason;
        loadXm(*std::make_unique<Module>(), stream, xmReason); // only compares the signature
        error = xmReason + "; " + error;
        return nullptr;
    }
    // The module still plays with zeroes for what is missing, so this is a warning.
    if (source.ended) {
        const std::vector<ReadMark>& marks = source.marks.marks;
        const ReadMark* part = source.marksAtEnd > 0 ? &marks[source.marksAtEnd - 1] : nullptr;
        module->warnings.push_back(
            {ModuleWarningKind::Truncated, "the file ends after " + std::to_string(bytes.size()) +
                                               " bytes, while " + describePart(part) +
                                               " is being read; the missing data is read as zeroes"});
    }
    return module;
}
