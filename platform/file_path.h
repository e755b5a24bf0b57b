// File names between the system's narrow strings (what the arguments, fopen and the ANSI calls use) and
// std::filesystem paths, which on Windows would otherwise read the bytes in a code page of their own.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

std::filesystem::path filePath(const std::string& name);
std::string fileName(const std::filesystem::path& path);

} // namespace platform
