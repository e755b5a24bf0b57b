// Module files for the player: path checks, and file streams that notice reads past the end.
#include "tools/xmplay/module_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "music/file_stream.h"
#include "music/player.h"
#include "music/stream.h"

namespace {

// The loader reads whatever the module's counts and sizes ask for and takes zeroes past the
// end. The checked stream keeps the furthest byte the loader asked for, by a read or a seek, so
// the player can say how much of the declared data the file lacks.
struct CheckedFile {
    void* file = nullptr;
    std::int32_t size = 0;
};

struct Requested {
    std::int64_t furthest = 0; // one past the last byte asked for
    std::int32_t size = 0;     // the file's size
};

Requested requested;

void* checkedOpen(const char* path) {
    void* file = fileOpen(path);
    if (!file) return nullptr;
    auto checked = std::make_unique<CheckedFile>();
    checked->file = file;
    fileSeek(file, 0, seekFromEnd);
    checked->size = fileTell(file);
    fileSeek(file, 0, seekFromStart);
    requested = Requested{};
    requested.size = checked->size;
    return checked.release();
}

void checkedClose(void* handle) {
    std::unique_ptr<CheckedFile> checked(static_cast<CheckedFile*>(handle));
    fileClose(checked->file);
}

void checkedRead(void* destination, std::int32_t byteCount, void* handle) {
    auto& checked = *static_cast<CheckedFile*>(handle);
    if (byteCount > 0) {
        requested.furthest = std::max(requested.furthest, std::int64_t{fileTell(checked.file)} + byteCount);
    }
    fileRead(destination, byteCount, checked.file);
}

void checkedSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    auto& checked = *static_cast<CheckedFile*>(handle);
    if (origin == seekFromStart || origin == seekFromCurrent) {
        const std::int64_t base = origin == seekFromStart ? 0 : fileTell(checked.file);
        requested.furthest = std::max(requested.furthest, base + offset);
    }
    fileSeek(checked.file, offset, origin);
}

std::int32_t checkedTell(void* handle) {
    return fileTell(static_cast<CheckedFile*>(handle)->file);
}

// Why the path cannot be read as a module file, or empty when it can.
std::string pathProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? "no such file" : std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) return "is a directory, not an XM file";
    if (!S_ISREG(status.st_mode)) return "is not a regular file";
    if (status.st_size == 0) return "is empty, not an XM file";
    if (status.st_size > maxModuleFileBytes) return "is larger than 1 GiB, too large for an XM module";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::string("cannot be read: ") + std::strerror(errno);
    std::fclose(file);
    return {};
}

} // namespace

void useModuleFileStreams() {
    setStreamCallbacks(checkedOpen, checkedClose, checkedRead, checkedSeek, checkedTell);
}

Song* loadModuleFile(const std::string& path, SampleDataHook hook, std::string& error,
                     std::int64_t* missingBytes) {
    error = pathProblem(path);
    if (!error.empty()) return nullptr;
    useModuleFileStreams();
    std::string reason;
    Song* song = loadSong(path.c_str(), hook, &reason);
    if (!song) {
        error = reason.empty() ? "cannot be loaded" : reason;
        return nullptr;
    }
    if (missingBytes) *missingBytes = std::max<std::int64_t>(0, requested.furthest - requested.size);
    return song;
}

std::string truncationWarning(std::int64_t missingBytes) {
    return "warning: the file ends " + std::to_string(missingBytes) +
           " bytes before the data the module declares; they are read as zeroes";
}
