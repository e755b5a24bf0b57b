// Test helpers: the shipped object definitions, read from the resources folder.
#include "shipped_objects.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

// Reads the whole file at OBJ_DAT_PATH as bytes; a file that cannot be opened gives an empty
// vector, which loadShippedObjects then reports.
std::vector<std::uint8_t> shippedDefinitionBytes() {
    std::ifstream file(OBJ_DAT_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void loadShippedObjects(ObjectSet& objectSet) {
    // Static, so the file is read once per test process and every later call reuses the same
    // bytes.
    static const std::vector<std::uint8_t> bytes = shippedDefinitionBytes();
    ASSERT_FALSE(bytes.empty()) << "cannot read " << OBJ_DAT_PATH;
    DefinitionFile definitionFile;
    ASSERT_EQ(objectSet.load(definitionFile, bytes), 0);
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}
