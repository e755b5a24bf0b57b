// Parsing of channel lists such as "1,3-5".
#include "tools/xmplay/channel_list.h"

#include <algorithm>
#include <charconv>

namespace {

// The whole text must read as one number from 1 to highestListedChannel: empty text, a leading
// space, trailing characters as in "3x" or a value out of range all fail.
bool parseNumber(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc{} && stop == end && value >= 1 &&
           value <= highestListedChannel;
}

} // namespace

bool parseChannelList(std::string_view text, std::vector<std::int32_t>& channels, std::string& error) {
    channels.clear();
    const std::string range = "channels run from 1 to " + std::to_string(highestListedChannel);
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        std::int32_t first = 0;
        std::int32_t last = 0;
        // A lone number is read into both ends, so "4" is the range 4-4; with a dash only the
        // first one splits, so "1-2-3" fails on "2-3".
        const bool parsed =
            dash == std::string_view::npos
                ? parseNumber(item, first) && parseNumber(item, last)
                : parseNumber(item.substr(0, dash), first) && parseNumber(item.substr(dash + 1), last);
        // A reversed range such as "5-3", or an empty item from an empty list or a trailing comma,
        // ends the whole parse with no channels kept.
        if (!parsed || last < first) {
            error = "'" + std::string(item) + "' is not a channel or a range of channels such as 3-5 (" +
                    range + ")";
            return false;
        }
        for (std::int32_t c = first; c <= last; ++c)
            channels.push_back(c - 1);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Overlapping items collapse here: "3,1-3" pushes {2, 0, 1, 2}, which becomes {0, 1, 2}.
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return true;
}

std::string channelListText(const std::vector<std::int32_t>& channels) {
    std::string text;
    for (std::size_t i = 0; i < channels.size();) {
        std::size_t last = i;
        // The run grows while each next index is one more: {0, 2, 3, 4} gives a run of 0 alone,
        // then 2 to 4, written "1,3-5"; an empty list gives empty text.
        while (last + 1 < channels.size() && channels[last + 1] == channels[last] + 1)
            ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(channels[i] + 1);
        if (last > i) text += "-" + std::to_string(channels[last] + 1);
        i = last + 1;
    }
    return text;
}
