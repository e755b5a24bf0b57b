// Test helpers: the shipped object definitions, read from the resources folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vector/object_set.h"

std::vector<std::uint8_t> shippedDefinitionBytes();

// The shipped set, loaded; fails the calling test when it does not load.
void loadShippedObjects(ObjectSet& objectSet);

// An exact-size heap copy of the text, so that a read past its end is caught by the sanitizers.
std::vector<std::uint8_t> bytesOf(std::string_view text);
