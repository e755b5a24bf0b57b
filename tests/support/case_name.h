// Names for parameterised test cases, made from the words that describe the case: "note delay ED2"
// becomes NoteDelayED2, so a failure says which case it was.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

// Letters and digits only, as the test framework needs; each word starts with a capital.
inline std::string caseName(std::string_view description) {
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}
