// xmplay --info: what a module holds, as the engine loaded it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Writes the header, the order table, the patterns and the instruments with their samples of
// the module file at `path`, and its length at `rate` from a dry run; false with the reason in
// `error` when the file cannot be loaded. `missingBytes` is what loadModuleFile says of it.
bool printSongInfo(const std::string& path, std::int32_t rate, std::ostream& out, std::string& error,
                   std::int64_t& missingBytes);
