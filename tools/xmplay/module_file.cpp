// Module files for the player: path checks, and file streams that notice reads past the end.
#include "tools/xmplay/module_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "music/file_stream.h"
#include "music/player.h"
#include "music/stream.h"
#include "music/xm_format.h"

namespace {

// The loader reads whatever the module's counts and sizes ask for and takes zeroes past the
// end; a module whose data ends early would then play silently wrong. The checked stream keeps
// the first read that asked for bytes the file does not have.
struct CheckedFile {
    void* file = nullptr;
    std::int32_t size = 0;
};

struct Overrun {
    bool happened = false;
    std::int32_t offset = 0; // where the short read started
    std::int32_t size = 0;   // the file's size
};

Overrun overrun;

void* checkedOpen(const char* path) {
    void* file = fileOpen(path);
    if (!file) return nullptr;
    auto checked = std::make_unique<CheckedFile>();
    checked->file = file;
    fileSeek(file, 0, seekFromEnd);
    checked->size = fileTell(file);
    fileSeek(file, 0, seekFromStart);
    overrun = Overrun{};
    overrun.size = checked->size;
    return checked.release();
}

void checkedClose(void* handle) {
    std::unique_ptr<CheckedFile> checked(static_cast<CheckedFile*>(handle));
    fileClose(checked->file);
}

void checkedRead(void* destination, std::int32_t byteCount, void* handle) {
    auto& checked = *static_cast<CheckedFile*>(handle);
    const std::int32_t position = fileTell(checked.file);
    if (!overrun.happened && byteCount > 0 && std::int64_t{position} + byteCount > checked.size) {
        overrun.happened = true;
        overrun.offset = position;
    }
    fileRead(destination, byteCount, checked.file);
}

void checkedSeek(void* handle, std::int32_t offset, std::uint8_t origin) {
    fileSeek(static_cast<CheckedFile*>(handle)->file, offset, origin);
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

Song* loadModuleFile(const std::string& path, SampleDataHook hook, std::string& error) {
    error = pathProblem(path);
    if (!error.empty()) return nullptr;
    useModuleFileStreams();
    overrun = Overrun{};
    std::string reason;
    Song* song = loadSong(path.c_str(), hook, &reason);
    const bool truncated =
        overrun.happened && overrun.offset >= static_cast<std::int32_t>(xmfile::signatureLength);
    if (truncated) {
        freeSong(song);
        error = "truncated: the module declares more data than the file's " + std::to_string(overrun.size) +
                " bytes hold (a read at byte " + std::to_string(overrun.offset) + " runs past the end)";
        return nullptr;
    }
    if (!song) {
        error = reason.empty() ? "cannot be loaded" : reason;
        return nullptr;
    }
    return song;
}
