// File names in the browser build are bytes on both sides, in Emscripten's file system or Node's.
#include "platform/file_path.h"

namespace platform {

std::filesystem::path filePath(const std::string& name) {
    return name;
}

std::string fileName(const std::filesystem::path& path) {
    return path.string();
}

} // namespace platform
