// Channel lists on xmplay's command line: "1,3-5" names channels 1, 3, 4 and 5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Channel numbers run from 1 to this (the engine plays at most 256 channels).
constexpr std::int32_t highestListedChannel = 256;

// Parses a list of numbers and ranges separated by commas into channel indices counted from 0,
// ascending and without repeats; false with a one-line reason in `error`.
bool parseChannelList(std::string_view text, std::vector<std::int32_t>& channels, std::string& error);

// Channel indices counted from 0 (ascending) as a list the parser reads back: {0, 2, 3, 4} is "1,3-5".
std::string channelListText(const std::vector<std::int32_t>& channels);
