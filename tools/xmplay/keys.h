// xmplay's keys: the bytes a terminal sends for a key press, decoded into player commands.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class Command {
    Quit,            // q, Q, a lone Escape
    Pause,           // space
    NextFile,        // n
    PreviousFile,    // p
    SeekBack,        // left arrow: 10 s
    SeekForward,     // right arrow
    OrderBack,       // down arrow: one order entry
    OrderForward,    // up arrow
    GainUp,          // + or =
    GainDown,        // - or _
    ScrollLeft,      // < or ,
    ScrollRight,     // > or .
    ToggleChannel,   // 1 to 9 and 0: the first to the tenth channel shown
    ShowKeys,        // h, H or ?: the list of keys, on and off
    SeekBackFine,    // [: 1 s
    SeekForwardFine, // ]
    ToggleLoop,      // l: loop the song playing, on and off
    Interpolation,   // i: nearest, linear, cubic in turn
    StereoNarrower,  // x: less stereo separation
    StereoWider,     // X: more
    TempoDown,       // t: slower
    TempoUp,         // T: faster
    PitchDown,       // k: a semitone lower
    PitchUp,         // K: higher
};

struct KeyPress {
    Command command = Command::Quit;
    std::int32_t channel = 0; // ToggleChannel: the column shown, counted from 0
};

// One line of the list of keys: the keys and what they do.
struct KeyHelp {
    const char* keys;
    const char* action;
};

// Every key, for the view's list, --help and the manual.
std::span<const KeyHelp> keyHelp();

// The commands in the bytes of one read. Arrow keys come as Escape [ or Escape O and a letter;
// other escape sequences and unknown bytes are ignored; an Escape alone is Quit.
std::vector<KeyPress> decodeKeys(std::span<const std::uint8_t> bytes);
