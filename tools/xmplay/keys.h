// xmplay's keys: the bytes a terminal sends for a key press, decoded into player commands.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class Command {
    Quit,          // q, Q, a lone Escape
    Pause,         // space
    NextFile,      // n
    PreviousFile,  // p
    SeekBack,      // left arrow: 10 s
    SeekForward,   // right arrow
    OrderBack,     // down arrow: one order entry
    OrderForward,  // up arrow
    GainUp,        // + or =
    GainDown,      // - or _
    ScrollLeft,    // < or ,
    ScrollRight,   // > or .
    ToggleChannel, // 1 to 9 and 0: channels 1 to 10
};

struct KeyPress {
    Command command = Command::Quit;
    std::int32_t channel = 0; // ToggleChannel: counted from 0
};

// The commands in the bytes of one read. Arrow keys come as Escape [ or Escape O and a letter;
// other escape sequences and unknown bytes are ignored; an Escape alone is Quit.
std::vector<KeyPress> decodeKeys(std::span<const std::uint8_t> bytes);
