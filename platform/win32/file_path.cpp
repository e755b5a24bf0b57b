// File names on Windows: narrow strings are in the active code page (UTF-8 where the manifest is honoured),
// paths are UTF-16; converted here with the system's own calls, as the ANSI file calls do.
#include "platform/file_path.h"

#include <windows.h>

namespace platform {

std::filesystem::path filePath(const std::string& name) {
    if (name.empty()) return {};
    const int size = static_cast<int>(name.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string fileName(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    std::string name(static_cast<std::size_t>(
                         WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, name.data(), static_cast<int>(name.size()), nullptr,
                        nullptr);
    return name;
}

} // namespace platform
