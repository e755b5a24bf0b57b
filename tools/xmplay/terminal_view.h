// xmplay's terminal view: the song's position, a VU bar per channel and the pattern rows around
// the one playing, as many channels as the width holds, laid out as plain text lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/xm.h"

// Width of one channel's column: a cell "C-4 01 40 A0F" and a separator.
constexpr int channelColumnWidth = 14;

struct ViewState {
    std::string fileName;
    std::int32_t fileIndex = 0; // counted from 0
    std::int32_t fileCount = 1;
    std::string title;
    TxmPosition position{};
    double totalSeconds = 0.0;
    std::int32_t orders = 0;
    std::vector<TxmChannelState> channels;
    std::int32_t patternRows = 0;
    std::span<const TxmCell> cells; // patternRows x channels.size(), row by row; not owned
    std::int32_t firstChannel = 0;
    bool paused = false;
    double gainDecibels = 0.0;
    std::string sound;                 // the sound options that differ from the engine's own, or empty
    bool showKeys = false;             // the list of keys in place of the pattern
    bool looping = false;              // the song repeats until the key turns it off
    std::vector<std::string> messages; // files skipped and load warnings, the newest last
};

// Lines at most for the messages, under the pattern.
constexpr int messageLines = 5;

// A name from a file as a terminal may show it: it may hold any byte, escapes included, so bytes
// outside printable ASCII become '?'.
std::string printableText(std::string_view name);

// Without the view, the line said as a file starts: "playing", the file's name, its place in the
// list when there are several, the song's title and its length, in at most `columns` characters.
std::string playingLine(const ViewState& view, int columns);

// A cell as a tracker shows it: note, instrument, volume column and effect; dots where empty.
std::string cellText(const TxmCell& cell);

// How many channel columns fit in `columns` characters (at least one).
int visibleChannels(int columns);

// The view as `rows` lines of at most `columns` characters each: what does not fit is left out
// by importance, and names are shortened, so no number is ever cut.
std::vector<std::string> renderView(const ViewState& view, int columns, int rows);
