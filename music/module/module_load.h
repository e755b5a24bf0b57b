// Loading a module from bytes in memory, whatever its format: an XM when it starts with the XM
// signature, otherwise a MOD recognised by its signature or content.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "music/module/module.h"

// Loads a module through its own stream over the bytes (read, not kept). A file that ends before
// the data it declares loads with a Truncated warning saying where the file ends. None on failure,
// with the reason in `error`. `hook`, when given, supplies an XM's sample data in place of the file's.
std::unique_ptr<Module> loadModule(std::span<const std::uint8_t> bytes, std::string& error,
                                   SampleDataHook hook = nullptr);
