// Serialises a Module into the bytes of an Extended Module (XM) file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/module/module_description.h"

// Fills `bytes` with the file, or leaves it empty and says in `error` which part of the module
// the format cannot hold.
bool writeXm(const ModuleDescription& module, std::vector<std::uint8_t>& bytes, std::string& error);

// Packs one cell the way the file stores it: five plain bytes, or a mask byte followed by the
// fields that are not zero, whichever is shorter.
void packCell(const ModuleCell& cell, std::vector<std::uint8_t>& out);

// Delta coding of sample data: each stored value is the difference to the previous one, with
// wrap-around, in bytes for 8-bit samples and in little-endian 16-bit words otherwise.
void encodeSampleData(const ModuleSample& sample, std::vector<std::uint8_t>& out);
