// xmplay --info: what a module holds, read through the library, as text or as JSON.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tarnwick/xm.h"
#include "tools/xmplay/info_json.h"

// The header, the order table, the patterns and the instruments with their samples and names,
// and the length at `rate` of `loops` passes.
void printSongInfo(const TxmModule* song, const std::string& path, std::int32_t rate, std::int32_t loops,
                   std::ostream& out);

// The same facts for scripts.
InfoRecord songInfoRecord(const TxmModule* song, const std::string& path, std::int32_t rate,
                          std::int32_t loops);
