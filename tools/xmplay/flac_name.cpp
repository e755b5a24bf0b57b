// Which output names ask for FLAC.
#include "tools/xmplay/flac_file.h"

#include <cctype>
#include <string_view>

bool isFlacName(const std::string& path) {
    constexpr std::string_view extension = ".flac";
    if (path.size() < extension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // The last five bytes are compared one by one in lower case, so "song.FLAC" matches, and
        // so does the bare name ".flac".
        const auto c = static_cast<unsigned char>(path[path.size() - extension.size() + i]);
        if (std::tolower(c) != extension[i]) return false;
    }
    return true;
}
