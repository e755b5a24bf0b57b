// The terminal while xmplay plays: keys read without echo or waiting, a full-screen view, and
// everything put back on every way out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/xmplay/keys.h"

// Puts standard input into raw mode (no line buffering, no echo, reads that never wait) when it
// is a terminal, and restores it on destruction, on exit() and on the signals that end the
// program. Signals from the keyboard (Ctrl-C) still work.
class RawTerminal {
  public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // The keys pressed since the last call.
    std::vector<KeyPress> readKeys();
    // Until a key is pressed or the time is up: a key is acted on at once, not after a refresh.
    void waitForKey(std::uint32_t milliseconds);

  private:
    bool raw = false;
};

// Switches standard output to a screen of its own with the cursor hidden (the terminal's alternate
// screen, or a console screen buffer), and back on destruction, on exit() and on the signals that
// end the program.
class FullScreen {
  public:
    FullScreen();
    ~FullScreen();
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

    // Draws the lines from the top left, each cleared to the window's edge `columns` wide; the
    // whole screen is cleared first when `clear` (after a resize).
    void draw(std::ostream& out, const std::vector<std::string>& lines, int columns, bool clear);
};

// Puts back what RawTerminal and FullScreen changed; safe in a signal handler.
void restoreTerminal();

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

// Whether the file descriptor is a terminal, and its size (80 x 24 otherwise).
bool isTerminal(int fd);
TerminalSize terminalSize(int fd);

// Standard output takes bytes as they are (Windows would otherwise turn \n into \r\n in sound).
void useBinaryStandardOutput();
