// Loading a module from bytes in memory, whatever its format: an XM when it starts with the XM
// signature, otherwise a MOD recognised by its signature or content.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "music/song.h"

// The loaded song (free it with freeSong), or none with the reason in `error`. When the bytes end
// before the data the module declares, the song still loads (the rest reads as zeroes) and
// `truncation` says where the file ends; otherwise it is left empty.
Song* loadModuleBytes(std::span<const std::uint8_t> bytes, std::string& error, std::string& truncation);
